#!/usr/bin/env python3
"""Lists every byte offset, byte shift, arbitration ID or ID field written outside protocol/ and fails on one.

A wire or file format is stated once, in protocol/: the platform, the device layer, the C and Java
bindings, the simulated devices, the diagnostics, the server and the programs beside the library
(benchmarks, fuzz targets, examples) read and write its fields through protocol/'s rows and codecs.
A byte shift (`<< 8`, `>> 16`, `<< (8 * i)`), a byte mask (`& 0xFF`) or a literal index into a
byte buffer (`data[3]`) in any other code folder is a second copy of a layout, so this lists each
one as `path:line: text` and exits 1 when it finds any. Every folder with code is checked but
protocol/ (where the formats live), tests/ (which write frames out by hand to check protocol/
against) and build trees. ALLOWED names the few lines that are no frame field, each with its reason.

Arbitration IDs. A frame ID, a family base and an ID mask are named once in protocol/ and read by
name everywhere else, so:
- a hexadecimal literal of five or more digits (the size of an ID, an API part with its
  manufacturer bits or a family base) is listed wherever it stands, comments included. A number of
  that size that is no ID (a hash multiplier, a code-point limit) is the initialiser of a constant
  whose name says what it is, and that constant is in NAMED_CONSTANTS with its reason;
- a mask made of whole ID fields (0xFFC0, 0xFC00, 0x1F000000, 0x1FFF003F, ...) is listed wherever
  it stands: no other format of this library has such a mask;
- the narrow masks and shifts of ID fields (0x3F and 63 for the device number, 0x1F and 31 for the
  device type after its shift, 0x3FF and 1023 for number and API index, shifts by 6 and 10 for the
  API index and class) are everyday numbers too (a six-bit temperature, a ten-bit analog value), so
  they are listed when they are applied to an ID: on a line that puts a value together with a
  bitwise or (`family | (n & 0x3F)`, `(key & ~0x3FF) | number`, `base | slot << 6`), whatever the
  names, or on a line that names an ID (an identifier with the word id, arb, key or api in it, or a
  device number or device type). Such a field is cut and put together through
  protocol/arbitration_id.h.

Usage: check_wire_formats.py <source root> [--list]
"""
import os
import pathlib
import re
import sys

# Folders that hold formats or write them out by hand on purpose; every other folder with code is checked.
EXEMPT = ("protocol", "tests")
SOURCE_SUFFIXES = (".h", ".hpp", ".c", ".cc", ".cpp")

BYTE_SHIFT = re.compile(r"(<<|>>)=?\s*\(?\s*(8|16|24|32|40|48|56)\b(?!\s*[.\d])|(<<|>>)=?\s*\(\s*8\s*\*")
BYTE_MASK = re.compile(r"&=?\s*0x[fF]{2}\b(?![\dA-Fa-f])")
# A literal index into a buffer of bytes; a declaration (`uint8_t data[8]`) is no offset.
BUFFER_WORDS = "data|bytes|frame|payload|reply|request|report|image|sector|header|buf|buffer|msg|message|raw|tx|rx"
BUFFER_NAMES = (r"(?:(?:" + BUFFER_WORDS + r")\w*|\w+(?:" + BUFFER_WORDS.title()
                + r")\w*|b|p)")
BYTE_INDEX = re.compile(r"(?<![\w.>])(" + BUFFER_NAMES + r")\s*(?:\.data\(\)\s*)?\[\s*(\d+)\s*\]")
DECLARATION = re.compile(r"\b(?:uint8_t|int8_t|char|auto|int|uint16_t|uint32_t)\s*\*?\s*(?:const\s+)?$")

# A hexadecimal number as wide as an ID or an API part with its manufacturer bits.
ID_SIZE_LITERAL = re.compile(r"\b0[xX][0-9A-Fa-f]{5,}[uUlL]*\b")
# The fields of an arbitration ID, bits 29-31 of a wider word included: a mask that is the union of
# whole fields (one or more) is an ID mask. 0xFFFF (API part and number, but far more often a 16-bit
# limit) and all 32 bits are left out; 0x3F and 0x3FF are narrow (ID_NARROW).
ID_FIELDS = (0x3F, 0x3C0, 0xFC00, 0xFF0000, 0x1F000000, 0xE0000000)
ID_MASKS = {sum(f for i, f in enumerate(ID_FIELDS) if chosen >> i & 1) for chosen in range(1, 1 << len(ID_FIELDS))}
ID_WIDE_MASKS = ID_MASKS - {0x3F, 0x3FF, 0xFFFF, 0xFFFFFFFF, 0xE0000000}
HEX_LITERAL = re.compile(r"\b0[xX]([0-9A-Fa-f]+)[uUlL]*\b")
# Narrow masks and shifts of ID fields: number (0x3F), type after its shift (0x1F), API part after
# its shift (0x3FF), number and API index (0x3FF), API index and class shifts.
ID_NARROW = re.compile(r"&=?\s*~?\s*\(?\s*(?:0[xX]0*(?:3[fF]|1[fF]|3[fF]{2})|63|31|1023)[uU]?\b(?![.\d])"
                       r"|=\s*0[xX]0*(?:3[fF]|3[fF]{2})[uU]?\s*;|(<<|>>)=?\s*(?:6|10)\b(?!\s*[.\d])")
# A value put together with a bitwise or (`|` or `|=`, not `||`).
COMPOSED = re.compile(r"(?<!\|)\|(?!\|)")
NUMBER = re.compile(r"\b(?:0[xX][0-9A-Fa-f]+|\d+)[uUlL]*\b")
IDENTIFIER = re.compile(r"[A-Za-z_]\w*")
WORD = re.compile(r"[A-Z]+(?![a-z])|[A-Z]?[a-z]+")
ID_WORDS = {"id", "ids", "arb", "arbid", "key", "keys", "api"}
STRING = re.compile(r'"(?:[^"\\]|\\.)*"|\'(?:[^\'\\]|\\.)*\'')
BLOCK_COMMENT = re.compile(r"/\*.*?(\*/|$)")


def names_an_id(code):
    words = [w.lower() for name in IDENTIFIER.findall(NUMBER.sub(" ", code)) for w in WORD.findall(name)]
    pairs = set(zip(words, words[1:]))
    return bool(ID_WORDS.intersection(words)) or bool({("device", "number"), ("device", "type")} & pairs)


def id_field_cut(code):
    for literal in HEX_LITERAL.finditer(code):
        if int(literal.group(1), 16) in ID_WIDE_MASKS:
            return literal
    narrow = ID_NARROW.search(code)
    return narrow if narrow and (COMPOSED.search(code) or names_an_id(code)) else None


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
    ("unit_tables.cpp", r"value = \(value << 6\) \| \(byte & 0x3F\)",
     "UTF-8 decoding: each continuation byte carries six bits of the code point"),
    ("demo_robot.cpp", r"\(version >> (16|8)\) & 0xFF|version & 0xFF", "the library's own version number"),
    ("drive_motor.c", r"\(version >> 16\) & 0xFF", "the library's own version number"),
    ("tirrel_imu.h", r"ZA_TIRREL_FAULT_\w+ = 1 << 8", "a bit of the fault word the C API returns"),
    ("device_records_fuzz.cpp", r"data\[0\] & 1|data\[1\] & 0x1F", "fuzz input bytes that pick the case"),
    ("http_request_reader_fuzz.cpp", r"data\[0\] % 16", "a fuzz input byte that picks the cut count"),
    ("tp_session_fuzz.cpp", r"Next\(\) \| \(Next\(\) << 8\)", "two fuzz input bytes as one number"),
]

# (file name, constant, why the number is no ID): the only places a number of ID size may stand
# outside protocol/, each as the initialiser of its named constant.
NAMED_CONSTANTS = [
    ("rx_slot_index.h", "kFibonacciHashMultiplier", "2^64 divided by the golden ratio, spreads the IDs over the slots"),
    ("unit_tables.cpp", "kFirstFourByteCodePoint", "UTF-8: the first code point written in four bytes"),
    ("unit_tables.cpp", "kLastCodePoint", "the last Unicode code point"),
]


def allowed(path, line):
    name = path.rsplit("/", 1)[-1]
    return any(name == file and re.search(pattern, line) for file, pattern, _ in ALLOWED)


def id_size_literal(name, line):
    """The first ID-sized number on the line that is not the initialiser of a listed constant."""
    for literal in ID_SIZE_LITERAL.finditer(line):
        named = any(name == file and re.search(r"\b" + constant + r"\s*=\s*" + re.escape(literal.group(0)) + r"\s*;",
                                               line)
                    for file, constant, _ in NAMED_CONSTANTS)
        if not named:
            return literal
    return None


def source_files(root):
    """Every source file under root's folders but the exempt ones, build trees left out."""
    for folder in sorted(p for p in root.iterdir() if p.is_dir()):
        if folder.name in EXEMPT or folder.name.startswith("."):
            continue
        for directory, subdirectories, files in os.walk(folder):
            # A build tree, generated, not ours; while CMake configures one it has only CMakeFiles.
            if "CMakeCache.txt" in files or "CMakeFiles" in subdirectories:
                subdirectories.clear()
                continue
            subdirectories.sort()
            for file in sorted(files):
                if file.endswith(SOURCE_SUFFIXES):
                    yield pathlib.Path(directory) / file


def findings(root):
    for path in source_files(root):
        relative = path.relative_to(root).as_posix()
        name = path.name
        for number, line in enumerate(path.read_text(errors="replace").splitlines(), start=1):
            # The code alone: no comment (a block comment's inner lines start with *) and no text.
            code = "" if line.lstrip().startswith("*") else line.split("//", 1)[0]
            code = BLOCK_COMMENT.sub(" ", STRING.sub('""', code))
            hit = (id_size_literal(name, line) or BYTE_SHIFT.search(code) or BYTE_MASK.search(code)
                   or id_field_cut(code))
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
        print(f"{len(found)} byte offsets, shifts or IDs outside protocol/: read and write the field through a "
              "protocol/ row or codec, an ID by its name in protocol/ and its fields through "
              "protocol/arbitration_id.h")
        return 1
    if "--list" in argv:
        print("no byte offset, shift or ID outside protocol/")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
