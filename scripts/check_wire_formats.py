#!/usr/bin/env python3
"""Lists every byte offset or byte shift outside protocol/ and fails on one.

A wire or file format is stated once, in protocol/: the platform, the device layer, the C and Java
bindings, the simulated devices and the diagnostics read and write its fields through protocol/'s rows
and codecs. A byte shift (`<< 8`, `>> 16`, `<< (8 * i)`), a byte mask (`& 0xFF`) or a literal index
into a byte buffer (`data[3]`) in another product folder is a second copy of a layout, so this lists
each one as `path:line: text` and exits 1 when it finds any. ALLOWED names the few that are no frame field, each with its reason.

The fields of an arbitration ID (device number, API part with its class and index, manufacturer,
device type, the 29 bits) are cut and put together through protocol/arbitration_id.h alone. A mask
made of whole ID fields (0xFFC0, 0x1F000000, 0x1FFFFFFF, 0x1FFF003F, ...) is listed wherever it
stands: no other format of this library has such a mask. The narrow ones (0x3F, 63, 0x1F, 0x3FF and
shifts by 6 or 10) are everyday numbers too (a six-bit temperature, a UTF-8 byte, a ten-bit analog
value), so they are listed only on a line that names an ID: an identifier with the word id, arb, key
or api in it, or a device number or device type.

Usage: check_wire_formats.py <source root> [--list]
"""
import pathlib
import re
import sys

# Every product folder but protocol/, which is where the formats live.
CHECKED = ("platform", "lowlevel", "capi", "jni", "sim", "diagnostics")

BYTE_SHIFT = re.compile(r"(<<|>>)=?\s*\(?\s*(8|16|24|32|40|48|56)\b(?!\s*[.\d])|(<<|>>)=?\s*\(\s*8\s*\*")
BYTE_MASK = re.compile(r"&=?\s*0x[fF]{2}\b(?![\dA-Fa-f])")
# A literal index into a buffer of bytes; a declaration (`uint8_t data[8]`) is no offset.
BUFFER_WORDS = "data|bytes|frame|payload|reply|request|report|image|sector|header|buf|buffer|msg|message|raw|tx|rx"
BUFFER_NAMES = (r"(?:(?:" + BUFFER_WORDS + r")\w*|\w+(?:" + BUFFER_WORDS.title()
                + r")\w*|b|p)")
BYTE_INDEX = re.compile(r"(?<![\w.>])(" + BUFFER_NAMES + r")\s*(?:\.data\(\)\s*)?\[\s*(\d+)\s*\]")
DECLARATION = re.compile(r"\b(?:uint8_t|int8_t|char|auto|int|uint16_t|uint32_t)\s*\*?\s*(?:const\s+)?$")

# The fields of an arbitration ID, bits 29-31 of a wider word included: a mask that is the union of
# whole fields (one or more) is an ID mask. 0xFFFF (API part and number, but far more often a 16-bit
# limit) and all 32 bits are left out; 0x3F and 0x3FF need an ID on their line (ID_NARROW).
ID_FIELDS = (0x3F, 0x3C0, 0xFC00, 0xFF0000, 0x1F000000, 0xE0000000)
ID_MASKS = {sum(f for i, f in enumerate(ID_FIELDS) if chosen >> i & 1) for chosen in range(1, 1 << len(ID_FIELDS))}
ID_WIDE_MASKS = ID_MASKS - {0x3F, 0x3FF, 0xFFFF, 0xFFFFFFFF, 0xE0000000}
HEX_LITERAL = re.compile(r"\b0[xX]([0-9A-Fa-f]+)[uUlL]*\b")
# Narrow masks and shifts of ID fields: number (0x3F), type after its shift (0x1F), API part after
# its shift (0x3FF), number and API index (0x3FF), API part and class shifts.
ID_NARROW = re.compile(r"&=?\s*~?\s*(?:0[xX]0*(?:3[fF]|1[fF]|3[fF]{2})|63|31|1023)[uU]?\b(?![.\d])"
                       r"|=\s*0[xX]0*(?:3[fF]|3[fF]{2})[uU]?\s*;|(<<|>>)=?\s*(?:6|10)\b(?!\s*[.\d])")
NUMBER = re.compile(r"\b(?:0[xX][0-9A-Fa-f]+|\d+)[uUlL]*\b")
IDENTIFIER = re.compile(r"[A-Za-z_]\w*")
WORD = re.compile(r"[A-Z]+(?![a-z])|[A-Z]?[a-z]+")
ID_WORDS = {"id", "ids", "arb", "arbid", "key", "keys", "api"}


def names_an_id(code):
    words = [w.lower() for name in IDENTIFIER.findall(NUMBER.sub(" ", code)) for w in WORD.findall(name)]
    pairs = set(zip(words, words[1:]))
    return bool(ID_WORDS.intersection(words)) or bool({("device", "number"), ("device", "type")} & pairs)


def id_field_cut(code):
    for literal in HEX_LITERAL.finditer(code):
        if int(literal.group(1), 16) in ID_WIDE_MASKS:
            return literal
    narrow = ID_NARROW.search(code)
    return narrow if narrow and names_an_id(code) else None

# file name -> (regular expression on the line, why it is no frame field). Keyed by file name alone,
# so an entry holds when its file moves to another folder.
ALLOWED = [
    ("adler32.h", r"b_ << 16", "the checksum's two 16-bit sums, not a frame field"),
    ("device_record_reply.cpp", r"b\[0\], b\[1\], b\[2\], b\[3\], b\[4\], b\[5\], b\[6\], b\[7\]",
     "a log line that dumps all eight bytes of an unexpected frame"),
    ("diag_log.cpp", r"buffer\[0\] = '\\0'", "ends a C string"),
    ("json_server.cpp", r"request.id & 0xFF", "a device number from a JSON request"),
    ("json_server_device_actions.cpp", r"request.id & 0xFF", "a device number from a JSON request"),
    ("version_files.cpp", r"(20u << 8|firmwareMajor\) << 8)", "major.minor compared as one number"),
    ("physics_names.h", r"major << 8", "a description text"),
    ("version.h", r"ZA_VERSION_MAJOR << 16\) \| \(ZA_VERSION_MINOR << 8\)", "the library's own version number"),
    ("family.h", r"buffer\[0\] = '\\0'", "ends a C string"),
    ("config_param_responder.h", r"uint64_t\{param\} << 32", "a parameter and its ordinal as one lookup key"),
]


def allowed(path, line):
    name = path.rsplit("/", 1)[-1]
    return any(name == file and re.search(pattern, line) for file, pattern, _ in ALLOWED)


def findings(root):
    for folder in CHECKED:
        base = root / folder
        if not base.is_dir():
            continue
        for path in sorted(base.rglob("*")):
            if path.suffix not in (".h", ".cpp", ".c") or not path.is_file():
                continue
            relative = path.relative_to(root).as_posix()
            for number, line in enumerate(path.read_text(errors="replace").splitlines(), start=1):
                code = line.split("//", 1)[0]
                hit = BYTE_SHIFT.search(code) or BYTE_MASK.search(code) or id_field_cut(code)
                if not hit:
                    for index in BYTE_INDEX.finditer(code):
                        if not DECLARATION.search(code[: index.start()]):
                            hit = index
                            break
                if hit and not allowed(relative, line):
                    yield f"{relative}:{number}: {line.strip()}"


def main(argv):
    if len(argv) < 2:
        print(__doc__)
        return 2
    found = list(findings(pathlib.Path(argv[1])))
    for line in found:
        print(line)
    if found:
        print(f"{len(found)} byte offsets or shifts outside protocol/: read and write the field through a "
              "protocol/ row or codec, an arbitration ID's fields through protocol/arbitration_id.h")
        return 1
    if "--list" in argv:
        print("no byte offset or shift outside protocol/")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
