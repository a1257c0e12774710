#!/usr/bin/env python3
"""Lists every byte offset or byte shift outside protocol/ and fails on one.

A wire or file format is stated once, in protocol/: the platform, the device layer, the C and Java
bindings, the simulated devices and the diagnostics read and write its fields through protocol/'s rows
and codecs. A byte shift (`<< 8`, `>> 16`, `<< (8 * i)`), a byte mask (`& 0xFF`) or a literal index
into a byte buffer (`data[3]`) in another product folder is a second copy of a layout, so this lists
each one as `path:line: text` and exits 1 when it finds any. ALLOWED names the few that are no frame field, each with its reason.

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

# file name -> (regular expression on the line, why it is no frame field). Keyed by file name alone,
# so an entry holds when its file moves to another folder.
ALLOWED = [
    ("adler32.h", r"b_ << 16", "the checksum's two 16-bit sums, not a frame field"),
    ("device_record_reply.cpp", r"b\[0\], b\[1\], b\[2\], b\[3\], b\[4\], b\[5\], b\[6\], b\[7\]",
     "a log line that dumps all eight bytes of an unexpected frame"),
    ("diag_log.cpp", r"buffer\[0\] = '\\0'", "ends a C string"),
    ("device_record.h", r"id >> (24|16)", "fields of the 29-bit arbitration ID, not of a payload"),
    ("motor_controller_target.h", r"keyId >> 24", "the device type of a record key (an arbitration ID)"),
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
                hit = BYTE_SHIFT.search(code) or BYTE_MASK.search(code)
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
              "protocol/ row or codec")
        return 1
    if "--list" in argv:
        print("no byte offset or shift outside protocol/")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
