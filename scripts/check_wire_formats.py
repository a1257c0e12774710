#!/usr/bin/env python3
"""Lists every byte layout and every arbitration ID written by hand outside protocol/, and fails on one.

A wire or file format is stated once, in protocol/: the platform, the device layer, the C and Java
bindings, the simulated devices, the diagnostics, the server and the programs beside the library
(benchmarks, fuzz targets, examples) read and write its fields through protocol/'s rows and codecs,
and name every frame ID, family base, ID part and ID mask by its name there. Anything else is a second
copy that goes stale. This lists each one as `path:line: text  [form, ...]` and exits 1 when it finds
any. Every folder with code is checked but tests/ (which write frames out by hand to check protocol/
against) and build trees; protocol/ itself is checked for one form only (a family base typed again
instead of derived from the families table).

Numbers are read as the compiler reads them: one tokenizer cuts the source into comments, texts,
character literals, names and numbers, and reads each integer literal whatever its spelling (digit
separators, decimal, hexadecimal, octal or binary, any suffix). A form below matches the value, not
the spelling: `0x3F`, `63`, `077`, `0b111111` and `63u` are one number to it. A floating literal is
no ID.

The forms (FORMS), each with its reason:
- Byte layouts: a shift by whole bytes, a byte mask, a literal index into a buffer of bytes.
- An ID-sized number: an integer from 0x10000 (an API part with its manufacturer bits) to the 32-bit
  word an ID travels in, wherever it stands, comments and texts included, since an ID written in a
  comment goes stale too.
- An ID mask: a union of whole ID fields (0xFFC0, 0xFC00, 0x1F000000, ...); no other format here
  has such a mask.
- ID arithmetic: a shift by 6 or 10 (the API index and class), a multiply, divide or modulo by 64 or
  1024 (the same fields as numbers), or a mask to 6, 5 or 10 bits (device number, device type after
  its shift, number and API index). These are everyday numbers too (a six-bit temperature, a ten-bit
  reading, a UTF-8 continuation byte), so they are listed on a line that puts a value together with
  a bitwise or, or that names an ID (an identifier with the word id, arb, key, api, base or frame in
  it, or a device number or device type).
- ID field units: a multiply, divide or modulo by 2^16 or 2^24 (the manufacturer and the device
  type as numbers), wherever it stands.
- An API part beside an ID: a multiple of 0x40 from 0x400 to 0xFFC0 on a line that names an ID or
  puts a value together with a bitwise or (a version such as 0x1600 on a line of its own is no part).
- An ID-part constant: a name for an API part or class, the manufacturer, an arbitration ID or a
  device type given or compared with a plain number outside protocol/ (`kBlinkApi = 0x2840;`,
  `kUnservedDeviceType = 0x0A;`, `deviceType == 11`); 0 (nothing yet) is no part, a count of them
  is none.
- An ID part from a literal: protocol/'s functions that make an ID or ID part from a family or a
  part (`FamilyBase(0x0C)`, `DeviceTypeBits(21)`, `MakeId(base, 0x1440, n)`) given a number where
  the family or the part goes; the families table and protocol/'s names say which.
- Inside protocol/: a family base (a device type with manufacturer 4) typed in a number, where the
  families table gives it.

What is no ID is told apart by its form, not forgiven by its place:
- a number wider than 32 bits (a 64-bit hash multiplier, a time in nanoseconds) is no ID;
- a decimal number with at most two significant digits (100000, 2'000'000) is a count or a time: an
  ID written in decimal shows all its digits;
- a code point is a character literal (U'\\U0010FFFF'), a fixed-point one or a scale is named in
  protocol/ beside the field it scales, a shift of a format other than a frame's is named for what
  it moves;
- a number that is none of these and still no ID is an exempt VALUE (EXEMPT_VALUES), each with its
  reason. An exemption is of one value, wherever it stands, and never of a file, a name or a line.
  An exempt value may not carry the manufacturer of this library's IDs (4, in bits 16-23).
The few byte layouts that are no frame field (a checksum, the library's own version number) are
ALLOWED: each entry excuses the byte-layout hit its text covers in its file and nothing else on the
line, and never an ID form.

A build tree is left out only when CMake wrote it: its CMakeCache.txt names the folder it lies in as
the cache's own, or, while CMake is still configuring it and has written no cache yet, its CMakeFiles
holds the CMakeSystem.cmake CMake writes first. A folder is not left out for merely holding a
CMakeFiles folder.

Usage: check_wire_formats.py <source root> [--list]
"""
import collections
import os
import pathlib
import re
import sys

FORMATS_FOLDER = "protocol"
# Folders that write formats out by hand on purpose; every other folder with code is checked.
UNCHECKED = ("tests",)
SOURCE_SUFFIXES = (".h", ".hpp", ".c", ".cc", ".cpp")

# ---- Numbers ----

# A preprocessing number as the compiler cuts it: a digit (or a dot and a digit), then digits,
# letters, dots, exponent signs and digit separators.
PP_NUMBER = r"\.?\d(?:[eEpP][+-]|'(?=[0-9A-Za-z_])|[\w.])*"
INTEGER = re.compile(r"(?:0[xX](?P<hex>[0-9A-Fa-f]+)|0[bB](?P<bin>[01]+)|(?P<oct>0[0-7]*)|(?P<dec>[1-9][0-9]*))"
                     r"(?:[uU](?:ll|LL|l|L|z|Z)?|(?:ll|LL|l|L|z|Z)[uU]?)?")
Number = collections.namedtuple("Number", "value spelling")


def read_integer(spelling):
    """The value of an integer literal as the compiler reads it; None for a floating literal."""
    literal = INTEGER.fullmatch(spelling.replace("'", ""))
    if literal is None:
        return None
    if literal["hex"]:
        return int(literal["hex"], 16)
    if literal["bin"]:
        return int(literal["bin"], 2)
    if literal["oct"]:
        return int(literal["oct"], 8)
    return int(literal["dec"])


def is_round_decimal(spelling):
    """A decimal of at most two significant digits and three zeros or more: a count or a time."""
    literal = INTEGER.fullmatch(spelling.replace("'", ""))
    digits = literal["dec"] if literal else None
    return bool(digits) and len(digits.rstrip("0")) <= 2 and len(digits) - len(digits.rstrip("0")) >= 3


def num(values):
    """A pattern for one of `values` (decimal) standing alone in code whose integers are in decimal."""
    return r"(?<![\w.])(?:" + "|".join(str(v) for v in values) + r")(?![\w.])"


# ---- Lines of source ----

TOKEN = re.compile(r"""
    (?P<comment>//[^\n]*|/\*.*?(?:\*/|\Z))
  | (?P<text>(?<!\w)(?:u8|u|U|L)?R"(?P<delimiter>[^()\\\s]{0,16})\(.*?\)(?P=delimiter)"
            |(?<!\w)(?:u8|u|U|L)?"(?:[^"\\\n]|\\.)*"?)
  | (?P<character>(?<!\w)(?:u8|u|U|L)?'(?:[^'\\\n]|\\.)*'?)
  | (?P<number>(?<![\w.])""" + PP_NUMBER + r""")
  | (?P<name>[A-Za-z_]\w*)
""", re.VERBOSE | re.DOTALL)
# In a comment or a text a number ends where prose goes on: "0..63", "20.1.0.0", "0xF000-0xFFC0".
NUMBER_IN_PROSE = re.compile(r"(?<![\w.'])(?:0[xX][0-9A-Fa-f']*[0-9A-Fa-f]|0[bB][01']*[01]|\d(?:[\d']*\d)?)"
                             r"(?:\.\d+|[eE][+-]?\d+)?[uUlLzZ]*(?![\w'])")

Line = collections.namedtuple("Line", "number text code numbers")
# number: 1-based; text: as written; code: comments blanked, texts and characters emptied, every
# integer in decimal; numbers: every integer on the line, comments and texts included.


def read_lines(source):
    """The lines of a source file as the forms read them."""
    code = []
    numbers = collections.defaultdict(list)
    line = 1
    at = 0

    def prose(text, line):
        for part in text.split("\n"):
            for match in NUMBER_IN_PROSE.finditer(part):
                value = read_integer(match.group())
                if value is not None:
                    numbers[line].append(Number(value, match.group()))
            line += 1

    for token in TOKEN.finditer(source):
        code.append(source[at:token.start()])
        line += source.count("\n", at, token.start())
        text, kind = token.group(), token.lastgroup
        if kind in ("comment", "text"):
            prose(text, line)
            code.append(('""' if kind == "text" else " ") + "\n" * text.count("\n"))
        elif kind == "character":
            code.append("'c'")
        elif kind == "number":
            value = read_integer(text)
            if value is not None:
                numbers[line].append(Number(value, text))
            code.append(str(value) if value is not None else text)
        else:
            code.append(text)
        line += text.count("\n")
        at = token.end()
    code.append(source[at:])
    return [Line(n, text, code_line, numbers[n])
            for n, (text, code_line) in enumerate(zip(source.split("\n"), "".join(code).split("\n")), start=1)]


# ---- What names an ID ----

IDENTIFIER = re.compile(r"[A-Za-z_]\w*")
WORD = re.compile(r"[A-Z]+(?![a-z])|[A-Z]?[a-z]+")
ID_WORDS = {"id", "ids", "arb", "arbid", "key", "keys", "api", "base", "frame"}
ID_WORD_PAIRS = {("device", "number"), ("device", "type")}
# A name for an ID part: an API part or class, the manufacturer, an arbitration ID or a device type (a
# count of them is none).
ID_PART_WORDS = {"api", "apis", "class", "classes", "manufacturer"}
ID_PART_PAIRS = {("arb", "id"), ("device", "type"), ("device", "types")}


def words_of(name):
    return [w.lower() for w in WORD.findall(name)]


def names_an_id(code):
    words = [w for name in IDENTIFIER.findall(code) for w in words_of(name)]
    return bool(ID_WORDS.intersection(words)) or bool(ID_WORD_PAIRS.intersection(zip(words, words[1:])))


def names_an_id_part(name):
    words = words_of(name)
    if words and words[-1] == "count":
        return False
    return bool(ID_PART_WORDS.intersection(words)) or bool(ID_PART_PAIRS.intersection(zip(words, words[1:])))


COMPOSED = re.compile(r"(?<!\|)\|(?!\|)")  # a bitwise or (`|`, `|=`), not `||`

# ---- The forms ----

Hit = collections.namedtuple("Hit", "start end")  # a span of Line.code; (-1, -1) for a number in prose

BYTE_SHIFT = re.compile(r"(?:<<|>>)=?\s*\(?\s*" + num((8, 16, 24, 32, 40, 48, 56)) + r"|(?:<<|>>)=?\s*\(\s*8\s*\*")
BYTE_MASK = re.compile(r"&=?\s*" + num((255,)))
# A literal index into a buffer of bytes; a declaration (`uint8_t data[8]`) is no offset.
BUFFER_WORDS = "data|bytes|frame|payload|reply|request|report|image|sector|header|buf|buffer|msg|message|raw|tx|rx"
BUFFER_NAMES = r"(?:(?:" + BUFFER_WORDS + r")\w*|\w+(?:" + BUFFER_WORDS.title() + r")\w*|b|p)"
BYTE_INDEX = re.compile(r"(?<![\w.>])(" + BUFFER_NAMES + r")\s*(?:\.data\(\)\s*)?\[\s*(\d+)\s*\]")
DECLARATION = re.compile(r"\b(?:uint8_t|int8_t|char|auto|int|uint16_t|uint32_t)\s*\*?\s*(?:const\s+)?$")

# The fields of an arbitration ID, bits 29-31 of a wider word included: a union of whole fields is an
# ID mask. 0xFFFF (API part and number, but far more often a 16-bit limit) and all 32 bits are left
# out; the device number alone and with the API index are narrow (ID_NARROW).
ID_FIELDS = (0x3F, 0x3C0, 0xFC00, 0xFF0000, 0x1F000000, 0xE0000000)
ID_MASKS = {sum(f for i, f in enumerate(ID_FIELDS) if chosen >> i & 1) for chosen in range(1, 1 << len(ID_FIELDS))}
ID_WIDE_MASKS = ID_MASKS - {0x3F, 0x3FF, 0xFFFF, 0xFFFFFFFF, 0xE0000000}
ID_SIZE = range(0x10000, 0x1_0000_0000)
API_PART_STEP = 0x40
API_PARTS = range(0x400, 0x10000, API_PART_STEP)
ID_UNITS = (1 << 16, 1 << 24)

ID_NARROW = re.compile(r"&=?\s*~?\s*\(?\s*" + num((63, 31, 1023)) + r"|=\s*" + num((63, 1023)) + r"\s*;"
                       r"|(?:<<|>>)=?\s*\(?\s*" + num((6, 10))
                       + r"|[*/%]=?\s*\(?\s*" + num((64, 1024)) + r"|" + num((64, 1024)) + r"\s*\*")
ID_UNIT = re.compile(r"[*/%]=?\s*\(?\s*" + num(ID_UNITS) + r"|" + num(ID_UNITS) + r"\s*\*")
# A name given a plain number: `kName = 0x2840;`, `kName[] = {0x2840,`, `kName{0x2840}`, `name == 11)`.
NAMED_NUMBER = re.compile(r"(?P<name>[A-Za-z_]\w*)\s*(?:\[[^\]]*\]\s*)?(?:==|!=|=(?!=)|(?=\{))\s*\{?\s*"
                          r"(?<![\w.])(?P<value>\d+)\s*(?=[;,})])")
# protocol/'s functions that make an ID or an ID part, and which of their arguments is a family or a part.
ID_PART_ARGUMENTS = {"FamilyBase": (0,), "DeviceTypeBits": (0,), "FindFamilyByDeviceType": (0,),
                     "ApiClassPart": (0,), "ApiIndexPart": (0,), "ApiPrefixMask": (0,), "DeviceAndApiPrefixMask": (0,),
                     "DiagId": (0, 1), "MakeId": (0, 1), "WithApiPart": (1,), "WithApiClassPart": (1,)}
CALL = re.compile(r"\b(" + "|".join(ID_PART_ARGUMENTS) + r")\s*\(")
LITERAL_ARGUMENT = re.compile(r"\s*(?:\(\s*)*(\d+)(?![\w.])\s*\)*\s*")


def looks_like_a_family_base(value):
    """A device type with the manufacturer of this library, within the 29 bits of an ID."""
    return value < 1 << 29 and value >> 24 != 0 and (value >> 16) & 0xFF == 4


def byte_indexes(line):
    for index in BYTE_INDEX.finditer(line.code):
        if not DECLARATION.search(line.code[: index.start()]):
            yield Hit(*index.span())


def id_sized_numbers(line):
    for number in line.numbers:
        if number.value in ID_SIZE and number.value not in EXEMPT_VALUES and not is_round_decimal(number.spelling):
            yield Hit(-1, -1)


def code_integers(line):
    """Each integer of the line's code with its span."""
    for match in re.finditer(r"(?<![\w.])\d+(?![\w.])", line.code):
        yield int(match.group()), Hit(*match.span())


def id_masks(line):
    return (hit for value, hit in code_integers(line) if value in ID_WIDE_MASKS)


def in_id_context(line):
    return bool(COMPOSED.search(line.code)) or names_an_id(line.code)


def id_field_arithmetic(line):
    return (Hit(*m.span()) for m in ID_NARROW.finditer(line.code)) if in_id_context(line) else ()


def api_parts(line):
    if not in_id_context(line):
        return ()
    return (hit for value, hit in code_integers(line) if value in API_PARTS)


def id_part_constants(line):
    for match in NAMED_NUMBER.finditer(line.code):
        if names_an_id_part(match["name"]) and int(match["value"]) != 0:
            yield Hit(*match.span())


def arguments(code, open_at):
    """The top-level arguments of the call whose `(` is at open_at, as (start, text) pairs."""
    depth, start, found = 0, open_at + 1, []
    for at in range(open_at, len(code)):
        if code[at] in "([{":
            depth += 1
        elif code[at] in ")]}":
            depth -= 1
            if depth == 0:
                return found + [(start, code[start:at])]
        elif code[at] == "," and depth == 1:
            found.append((start, code[start:at]))
            start = at + 1
    return found + [(start, code[start:])]


def literal_id_parts(line):
    for call in CALL.finditer(line.code):
        given = arguments(line.code, call.end() - 1)
        for position in ID_PART_ARGUMENTS[call.group(1)]:
            if position < len(given):
                start, text = given[position]
                literal = LITERAL_ARGUMENT.fullmatch(text)
                if literal and (int(literal.group(1)) != 0 or position == 0 and call.group(1) != "MakeId"):
                    yield Hit(start, start + len(text))


def typed_family_bases(line):
    return (hit for value, hit in code_integers(line) if looks_like_a_family_base(value))


Form = collections.namedtuple("Form", "name layout inside_protocol find")
# layout: a byte-layout form, which ALLOWED may excuse; inside_protocol: checked in protocol/ only,
# every other form is checked everywhere else.
FORMS = [
    Form("byte shift", True, False, lambda line: (Hit(*m.span()) for m in BYTE_SHIFT.finditer(line.code))),
    Form("byte mask", True, False, lambda line: (Hit(*m.span()) for m in BYTE_MASK.finditer(line.code))),
    Form("byte index", True, False, byte_indexes),
    Form("ID-sized number", False, False, id_sized_numbers),
    Form("ID mask", False, False, id_masks),
    Form("ID field cut or put together", False, False, id_field_arithmetic),
    Form("ID field unit", False, False, lambda line: (Hit(*m.span()) for m in ID_UNIT.finditer(line.code))),
    Form("API part beside an ID", False, False, api_parts),
    Form("ID-part constant", False, False, id_part_constants),
    Form("ID part from a literal", False, False, literal_id_parts),
    Form("family base typed in protocol/", False, True, typed_family_bases),
]

# value -> why it is no ID. One value each, wherever it stands.
EXEMPT_VALUES = {
    1 << 16: "2^16, one past the largest 16-bit number: a depth or count of 16-bit size; as an ID it "
             "would carry manufacturer 1, which no frame of this library has",
    199309: "the POSIX.1b feature-test level a C program asks for (a date, September 1993)",
}
assert not any(looks_like_a_family_base(v) or (v >> 16) & 0xFF == 4 for v in EXEMPT_VALUES), \
    "an exempt value must not look like an ID of this library"

# (file name, text of the code with its integers in decimal, why it is no frame field): each excuses
# the byte-layout hits its text covers in that file, never another hit on the line, never an ID form.
ALLOWED = [
    ("adler32.h", r"b_ << 16", "the checksum's two 16-bit sums, not a frame field"),
    ("device_record_reply.cpp", r"b\[0\], b\[1\], b\[2\], b\[3\], b\[4\], b\[5\], b\[6\], b\[7\]",
     "a log line that dumps all eight bytes of an unexpected frame"),
    ("diag_log.cpp", r"buffer\[0\] = 'c'", "ends a C string"),
    ("family.h", r"buffer\[0\] = 'c'", "ends a C string"),
    ("json_server.cpp", r"request\.id & 255", "a device number from a JSON request"),
    ("json_server_device_actions.cpp", r"request\.id & 255", "a device number from a JSON request"),
    ("version_files.cpp", r"20u? << 8|firmwareMajor\) << 8", "major.minor compared as one number"),
    ("version.h", r"ZA_VERSION_MAJOR << 16\) \| \(ZA_VERSION_MINOR << 8", "the library's own version number"),
    ("config_param_responder.h", r"uint64_t\{param\} << 32", "a parameter and its ordinal as one lookup key"),
    ("demo_robot.cpp", r"\(version >> (16|8)\) & 255|version & 255", "the library's own version number"),
    ("drive_motor.c", r"\(version >> 16\) & 255|\(version >> 8\) & 255|version & 255",
     "the library's own version number"),
    ("tirrel_imu.h", r"ZA_TIRREL_FAULT_\w+ = 1 << 8", "a bit of the fault word the C API returns"),
    ("device_records_fuzz.cpp", r"data\[0\] & 1|data\[1\] & 31", "fuzz input bytes that pick the case"),
    ("http_request_reader_fuzz.cpp", r"data\[0\] % 16", "a fuzz input byte that picks the cut count"),
    ("tp_session_fuzz.cpp", r"Next\(\) \| \(Next\(\) << 8\)", "two fuzz input bytes as one number"),
]


def excused(name, line, form, hit):
    return form.layout and any(
        name == file and any(m.start() <= hit.start and hit.end <= m.end() for m in re.finditer(text, line.code))
        for file, text, _ in ALLOWED)


# ---- The tree ----

def is_build_tree(folder, files, subfolders):
    """Whether CMake wrote this folder (see the header)."""
    if "CMakeCache.txt" in files:
        cache = (folder / "CMakeCache.txt").read_text(errors="replace")
        written_for = re.search(r"^CMAKE_CACHEFILE_DIR:INTERNAL=(.*)$", cache, re.MULTILINE)
        if written_for and pathlib.Path(written_for.group(1)).resolve() == folder.resolve():
            return True
    if "CMakeFiles" in subfolders:
        return any((version / "CMakeSystem.cmake").is_file()
                   for version in (folder / "CMakeFiles").iterdir() if version.is_dir())
    return False


def source_files(root):
    """Every source file under root's folders but the unchecked ones and build trees."""
    for folder in sorted(p for p in root.iterdir() if p.is_dir()):
        if folder.name in UNCHECKED or folder.name.startswith("."):
            continue
        for directory, subdirectories, files in os.walk(folder):
            if is_build_tree(pathlib.Path(directory), files, subdirectories):
                subdirectories.clear()
                continue
            subdirectories.sort()
            for file in sorted(files):
                if file.endswith(SOURCE_SUFFIXES):
                    yield pathlib.Path(directory) / file


def findings(root):
    for path in source_files(root):
        relative = path.relative_to(root).as_posix()
        in_protocol = relative.split("/", 1)[0] == FORMATS_FOLDER
        for line in read_lines(path.read_text(errors="replace")):
            hits = [form.name for form in FORMS if form.inside_protocol == in_protocol
                    and any(not excused(path.name, line, form, hit) for hit in form.find(line))]
            if hits:
                yield f"{relative}:{line.number}: {line.text.strip()}  [{', '.join(hits)}]"


def main(argv):
    if len(argv) < 2:
        print(__doc__)
        return 2
    found = list(findings(pathlib.Path(argv[1])))
    for line in found:
        print(line)
    if found:
        print(f"{len(found)} byte layouts or IDs by hand: read and write a field through a protocol/ row or "
              "codec, name an ID or ID part in protocol/ (derived from the families table) and cut or put "
              "its fields together through protocol/arbitration_id.h")
        return 1
    if "--list" in argv:
        print("no byte layout or ID by hand")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
