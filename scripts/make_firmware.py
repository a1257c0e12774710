#!/usr/bin/env python3
"""Makes a firmware file that "fieldupgrade" flashes into a simulated device.

  python3 scripts/make_firmware.py --model "morvo qrk" --version 22.2 /tmp/zorv/qrk-22.2.qfw

The file: a header (0xAA, the version big-endian, a further byte 0, the model's product code, the
length of a text and the text), then the application in sectors of 1545 bytes (0xAA, the target
address and the data size 0x600, both little-endian, then 1536 data bytes). The application starts
with the mark "ZAPP" and the version big-endian, which the simulated device reports after the
upgrade; --payload appends a file's bytes after the mark. Data is padded with 0xFF to whole sectors,
which are addressed one after the other from --address. The product code is the one the families
table (protocol/device_families.h) gives the model.
"""
import argparse
import pathlib
import sys

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
import protocol_tables  # noqa: E402  (beside this script)

MAGIC = 0xAA
SECTOR_DATA = 0x600
APPLICATION_MARK = b"ZAPP"
MAX_TEXT = 20


def product_codes():
    """Model text -> product code, for every family a simulation library serves."""
    return {row["model"]: row["product_code"] for row in protocol_tables.device_families() if row["simulated"]}


def parse_version(text):
    """"22.2" -> 0x1602: (major << 8) | minor, each 0-255."""
    major, dot, minor = text.partition(".")
    if not dot or not major.isdigit() or not minor.isdigit() or int(major) > 255 or int(minor) > 255:
        raise argparse.ArgumentTypeError(f"version {text!r} is not MAJOR.MINOR with each 0-255")
    return (int(major) << 8) | int(minor)


def firmware_file(product_code, version, payload=b"", address=0x8000, text=b""):
    """The bytes of a firmware file whose application names `version`."""
    data = APPLICATION_MARK + version.to_bytes(2, "big") + payload
    data += b"\xff" * (-len(data) % SECTOR_DATA)
    text = text[:MAX_TEXT]
    out = bytearray([MAGIC]) + version.to_bytes(2, "big") + bytes([0, product_code, len(text)]) + text
    for offset in range(0, len(data), SECTOR_DATA):
        out += bytes([MAGIC]) + (address + offset).to_bytes(4, "little") + SECTOR_DATA.to_bytes(4, "little")
        out += data[offset:offset + SECTOR_DATA]
    return bytes(out)


def main(argv=None):
    codes = product_codes()
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--model", required=True, choices=sorted(codes),
                        help="the device's model as \"getdevices\" lists it, lower-cased (\"tirrel 2\" is \"tirrel\")")
    parser.add_argument("--version", required=True, type=parse_version, help="MAJOR.MINOR, e.g. 22.2")
    parser.add_argument("--payload", type=pathlib.Path, help="bytes to put after the mark (default none)")
    parser.add_argument("--address", type=lambda t: int(t, 0), default=0x8000, help="first sector's address")
    parser.add_argument("output", type=pathlib.Path)
    args = parser.parse_args(argv)
    payload = args.payload.read_bytes() if args.payload else b""
    content = firmware_file(codes[args.model], args.version, payload, args.address, args.model.encode())
    args.output.write_bytes(content)
    print(f"{args.output}: {len(content)} bytes, product code {codes[args.model]}, "
          f"version {args.version >> 8}.{args.version & 0xFF}")


if __name__ == "__main__":
    main()
