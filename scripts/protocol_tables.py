"""Reads the tables of protocol/ that a robot programmer or a technician needs outside C++: the device
families (product codes), the motor controller's parameter numbers and its control modes. The C++
headers stay the one place these numbers are written; the firmware-file script and the README's
tables read them through here."""
import pathlib
import re

ROOT = pathlib.Path(__file__).resolve().parent.parent

_FAMILY_ROW = re.compile(
    r'\{DeviceFamilyId::\w+,\s*"(?P<name>\w+)",\s*(?P<type>0x[0-9A-Fa-f]+|\d+),\s*"(?P<lib>[^"]*)",\s*'
    r'(?P<kind>-?\d+|kNoSimKind),\s*(?P<behind>-?\d+|kNoSimKind),\s*(?P<code>\d+),\s*"(?P<product>[^"]*)",\s*'
    r'"(?P<model_name>[^"]*)",\s*"(?P<model>[^"]*)"')
# A constant and the comment on its own line; never a comment of the lines after it.
_CONSTANT = re.compile(r"^inline constexpr int (k\w+) = (\d+);[ \t]*(?://[ \t]*(.*))?$", re.M)


def _read(relative, root):
    return (pathlib.Path(root or ROOT) / relative).read_text()


def device_families(root=None):
    """Rows of protocol/device_families.h in table order: dicts with name, model (the model text that
    selects the row), model_name (the model the device list shows), product_code, sim_library (the
    simulation library's file name without "lib" and ".so", "" for none) and simulated (whether one
    serves it)."""
    text = _read("protocol/device_families.h", root)
    table = text[text.index("kDeviceFamilies[] = {"):]
    table = table[:table.index("\n};")]
    rows = [{"name": m["name"], "model": m["model"], "model_name": m["model_name"], "product_code": int(m["code"]),
             "sim_library": m["lib"], "simulated": m["lib"] != ""}
            for m in _FAMILY_ROW.finditer(table)]
    if len(rows) != table.count("{DeviceFamilyId::"):
        raise ValueError("protocol/device_families.h: a row of the families table was not understood")
    return rows


def _constants(relative, root):
    return [(name, int(value), (comment or "").strip()) for name, value, comment in
            _CONSTANT.findall(_read(relative, root))]


def mot_controller_params(root=None):
    """(constant name, parameter number, comment) of protocol/mot_controller_params.h, in file order."""
    return _constants("protocol/mot_controller_params.h", root)


def common_params(root=None):
    """The parameters every device keeps (protocol/device_params.h)."""
    return _constants("protocol/device_params.h", root)


def control_modes(root=None):
    """(constant name, mode number, what it does) of protocol/mot_controller_control_modes.h."""
    return _constants("protocol/mot_controller_control_modes.h", root)


if __name__ == "__main__":
    # protocol_tables.py sim-libraries: the file of each simulation library the families table names,
    # one a line, for the install check.
    import sys
    if sys.argv[1:] != ["sim-libraries"]:
        sys.exit("usage: protocol_tables.py sim-libraries")
    for row in device_families():
        if row["simulated"]:
            print(f"lib{row['sim_library']}.so")
