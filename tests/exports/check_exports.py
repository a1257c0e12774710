#!/usr/bin/env python3
"""Checks the product's exported symbols against the documented interface.

Without options: every defined dynamic symbol must be documented (a C name, or a C++ function whose
qualified name, without its parameter list, is documented), and documented names marked 'required' must
be exported.

With --family PREFIX=COUNT, the exported names that start with PREFIX must be exactly the documented
names with that prefix, and there must be COUNT of them: a family is exported whole. A documented name
marked 'pending' is one whose device operation is not built yet; it is reported, not failed.

With --signatures FILE, every function named in FILE (one demangled signature a line) must be exported
with exactly the signatures listed for it: a parameter type declared in another namespace than the
documented one mangles differently, and a caller compiled from the documented declaration does not
link.

A run with options checks only what they name: a name exported and not documented fails the run
without options alone, not every check of a family.
"""
import argparse
import subprocess
import sys


def exported_symbols(library):
    out = subprocess.run(["nm", "-D", "--defined-only", library], check=True, capture_output=True, text=True).stdout
    names = []
    for line in out.splitlines():
        parts = line.split()
        if len(parts) >= 3 and parts[1] in "TWiVu":
            names.append(parts[2].split("@")[0])
    demangled = subprocess.run(["c++filt"], input="\n".join(names), check=True, capture_output=True,
                               text=True).stdout.splitlines()
    return list(zip(names, demangled))


def qualified_name(demangled):
    demangled = demangled.replace("[abi:cxx11]", "")
    depth = 0
    for i, ch in enumerate(demangled):
        if ch == "<":
            depth += 1
        elif ch == ">":
            depth -= 1
        elif ch == "(" and depth == 0:
            return demangled[:i]
    return demangled


def name_of(mangled, demangled):
    """The name an export is documented by: a C name as it is, a C++ function by its qualified name."""
    return mangled if mangled == demangled else qualified_name(demangled)


STD_STRING = "std::__cxx11::basic_string<char, std::char_traits<char>, std::allocator<char> >"


def normalised_signature(demangled):
    """A demangled signature as the documentation writes it: std::string by that name, no ABI tags."""
    return demangled.replace("[abi:cxx11]", "").replace(STD_STRING, "std::string")


def read_lines(path):
    """The lines of a listing without their '#' comments, blank ones left out."""
    with open(path, encoding="utf-8") as listing:
        return [line for line in (raw.split("#", 1)[0].strip() for raw in listing) if line]


def check_signatures(documented, exported_demangled):
    """Problems found comparing the documented signatures with the exported ones, per function name."""
    wanted = {}
    for signature in documented:
        wanted.setdefault(qualified_name(signature), set()).add(signature)
    found = {}
    for demangled in exported_demangled:
        signature = normalised_signature(demangled)
        name = qualified_name(signature)
        if name in wanted:
            found.setdefault(name, set()).add(signature)
    problems = []
    for name in sorted(wanted):
        exported = found.get(name, set())
        problems += [f"documented signature not exported: {s}" for s in sorted(wanted[name] - exported)]
        problems += [f"exported with an undocumented signature: {s}" for s in sorted(exported - wanted[name])]
    return problems


def check_family(family, documented, pending, seen):
    prefix, count = family.split("=")
    listed = {name for name in documented if name.startswith(prefix)}
    exported = {name for name in seen if name.startswith(prefix)}
    for name in sorted((listed - exported) & pending):
        print(f"{prefix}*: pending, not exported yet: {name}")
    problems = [f"{prefix}*: documented but not exported: {name}" for name in sorted(listed - exported - pending)]
    if len(listed) != int(count):
        problems.append(f"{prefix}*: {len(listed)} names documented, the interface has {count}")
    return problems


def check_whole_interface(exported, documented, required):
    """Problems of the interface as a whole: a name exported and not documented, or documented as
    required and not exported."""
    seen = {name_of(mangled, demangled) for mangled, demangled in exported}
    problems = [f"exported but not documented: {demangled}"
                for mangled, demangled in sorted(exported, key=lambda export: export[1])
                if name_of(mangled, demangled) not in documented]
    return problems + [f"documented as required but not exported: {name}" for name in sorted(required - seen)]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("library")
    parser.add_argument("listing")
    parser.add_argument("--family", action="append", default=[], help="PREFIX=COUNT")
    parser.add_argument("--signatures", help="file of documented demangled signatures")
    args = parser.parse_args()
    documented, required, pending = set(), set(), set()
    for line in read_lines(args.listing):
        fields = line.split()
        documented.add(fields[0])
        if "required" in fields[1:]:
            required.add(fields[0])
        if "pending" in fields[1:]:
            pending.add(fields[0])

    exported = exported_symbols(args.library)
    seen = {name_of(mangled, demangled) for mangled, demangled in exported}
    if args.family or args.signatures:
        problems = [problem for family in args.family for problem in check_family(family, documented, pending, seen)]
        if args.signatures:
            problems += check_signatures(read_lines(args.signatures), [d for m, d in exported if m != d])
        summary = "as documented"
    else:
        problems = check_whole_interface(exported, documented, required)
        summary = f"{len(seen)} exported names, all documented"
    for problem in problems:
        print(problem)
    if problems:
        return 1
    print(summary)
    return 0

if __name__ == "__main__":
    sys.exit(main())
