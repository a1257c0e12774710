#!/usr/bin/env python3
"""Writes, or checks, the README's tables that copy numbers from the code: the motor controllers'
control modes and parameter numbers, the product codes of the simulated models (all from protocol/),
and the header and declaration of each C function the README names (from include/zorv_aldrith/).

Each table sits between `<!-- readme-table NAME begin -->` and `<!-- readme-table NAME end -->`.

Usage: readme_tables.py [--check] [source root]
  without --check: rewrites the tables in README.md
  --check:         exits 1, naming each table that differs from what the code says
"""
import pathlib
import re
import sys

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
import protocol_tables  # noqa: E402  (beside this script)

# A C function's name; not a pattern's (c_Foo_*) nor a file's in a path (tests/capi/c_family_contract_test.cpp).
C_FUNCTION = re.compile(r"(?<!/)\bc_[A-Za-z0-9]+(?:_[A-Za-z0-9]+)*\b(?!\*)")
BLOCK = re.compile(r"(<!-- readme-table (?P<name>[\w-]+) begin -->\n)(?P<body>.*?)(<!-- readme-table (?P=name) end -->)",
                   re.S)


def words(constant):
    """kSlotIntegralZone -> SlotIntegralZone: the constant's name as the table shows it."""
    return constant[1:]


def control_modes(root, _readme):
    rows = ["| Mode | Name | demand0 and what it does |", "|---|---|---|"]
    rows += [f"| {number} | {words(name)} | {comment} |" for name, number, comment in protocol_tables.control_modes(root)]
    return rows


def parameters(root, _readme):
    """The parameter numbers and their names, nothing more: the names say what each one is."""
    params = sorted([(number, words(name)) for name, number, _comment in
                     protocol_tables.mot_controller_params(root) + protocol_tables.common_params(root)])
    rows = ["| Parameter | Name | Parameter | Name | Parameter | Name |", "|---|---|---|---|---|---|"]
    third = -(-len(params) // 3)
    columns = [params[i * third:(i + 1) * third] for i in range(3)]
    for i in range(third):
        cells = []
        for column in columns:
            if i < len(column):
                number, name = column[i]
                cells += [str(number), name]
            else:
                cells += ["", ""]
        rows.append("| " + " | ".join(cells) + " |")
    return rows


def product_codes(root, _readme):
    """The simulated families, each under the model name the families table gives it."""
    rows = ["| Model (as \"getdevices\" lists it) | `--model` | Product code |", "|---|---|---|"]
    for row in protocol_tables.device_families(root):
        if not row["simulated"]:
            continue
        if not row["model_name"]:
            raise ValueError(f"protocol/device_families.h: the simulated family {row['name']} has no model name")
        rows.append(f"| {row['model_name']} | `{row['model']}` | {row['product_code']} |")
    return rows


# An exported declaration of a public header: `ZA_API <result> c_Name(<arguments>);`, over one line or more.
DECLARATION = re.compile(r"\bZA_API\s+(?P<text>[^;{}]*?\b(?P<name>c_\w+)\s*\([^;{}]*?\))\s*;")


def declared_in(root):
    """C function name -> (the public header that declares it, the declaration on one line)."""
    headers = {}
    for header in sorted((pathlib.Path(root) / "include" / "zorv_aldrith").glob("*.h")):
        for match in DECLARATION.finditer(header.read_text()):
            text = re.sub(r"\s+", " ", match["text"]).replace("( ", "(")
            headers.setdefault(match["name"], (header.name, text))
    return headers


def function_headers(root, readme):
    """Every C function named in the README outside this table, with its header and declaration."""
    outside = BLOCK.sub(lambda m: "" if m["name"] == "function-headers" else m[0], readme)
    headers = declared_in(root)
    named = sorted(set(C_FUNCTION.findall(outside)))
    rows = ["| Function | Header | Declaration |", "|---|---|---|"]
    for name in named:
        if name in headers:
            header, text = headers[name]
            rows.append(f"| `{name}` | `include/zorv_aldrith/{header}` | `{text}` |")
        else:
            rows.append(f"| `{name}` | NOT DECLARED in include/zorv_aldrith/ | |")
    return rows


TABLES = {"control-modes": control_modes, "parameters": parameters, "product-codes": product_codes,
          "function-headers": function_headers}


def render(root, readme):
    """The README with every table as the code says; raises on an unknown table name."""
    def table(match):
        name = match["name"]
        if name not in TABLES:
            raise ValueError(f"README.md: unknown table {name!r}")
        return match[1] + "\n".join(TABLES[name](root, readme)) + "\n" + match[4]
    return BLOCK.sub(table, readme)


def problems(root, readme):
    """What differs between the README's tables and the code (empty when they agree)."""
    found = {m["name"]: m["body"] for m in BLOCK.finditer(readme)}
    expected = {m["name"]: m["body"] for m in BLOCK.finditer(render(root, readme))}
    out = [f"README.md: table {name!r} is missing" for name in TABLES if name not in found]
    out += [f"README.md: table {name!r} differs from the code (run scripts/readme_tables.py)"
            for name in found if found[name] != expected[name]]
    out += [f"README.md: {line.strip()}" for body in expected.values() for line in body.splitlines()
            if "NOT DECLARED" in line]
    return out


def main(argv):
    check = "--check" in argv
    rest = [a for a in argv if a != "--check"]
    root = pathlib.Path(rest[0] if rest else protocol_tables.ROOT)
    path = root / "README.md"
    readme = path.read_text()
    if check:
        found = problems(root, readme)
        for line in found:
            print(line)
        print("README tables: " + ("differ" if found else "match the code"))
        return 1 if found else 0
    path.write_text(render(root, readme))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
