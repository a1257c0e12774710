#!/usr/bin/env python3
"""Lists the include edges between the layers of the source tree and fails on one that goes up.

Every quoted include of a product source names its layer by its first folder; under diagnostics/
each room (config2, transport, backend, selftest, control, http) counts as a layer of its own. An
edge from one layer to another must be in ALLOWED; tests, benchmarks, examples and the public headers
are not layers and are not checked.

Usage: check_layers.py <source root> [--list]
"""
import pathlib
import re
import sys

# What each layer may include besides itself; the public C headers (zorv_aldrith/) are open to
# every layer above the protocol.
ALLOWED = {
    "protocol": set(),
    "platform": {"protocol", "zorv_aldrith"},
    "lowlevel": {"platform", "protocol", "zorv_aldrith"},
    "capi": {"lowlevel", "platform", "protocol", "zorv_aldrith"},
    "jni": {"capi", "lowlevel", "platform", "protocol", "zorv_aldrith", "jni_headers"},
    "config2": {"platform", "protocol", "zorv_aldrith"},
    "networking": {"platform", "protocol", "zorv_aldrith"},
    "diagnostics": {"config2", "networking", "lowlevel", "platform", "protocol", "zorv_aldrith"},
    "sim": {"protocol"},
}
# The rooms of diagnostics/ above config2, bottom up: each may include the rooms before it and what
# the diagnostics layer may include.
DIAGNOSTICS_ROOMS = ["transport", "backend", "selftest", "control", "http"]
for position, room in enumerate(DIAGNOSTICS_ROOMS):
    ALLOWED["diagnostics/" + room] = ALLOWED["diagnostics"] | {
        "diagnostics/" + below for below in DIAGNOSTICS_ROOMS[:position]}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.MULTILINE)


def layer_of(relative):
    parts = pathlib.PurePosixPath(relative).parts
    if not parts:
        return None
    if parts[:2] == ("diagnostics", "config2"):
        return "config2"
    if len(parts) > 2 and parts[0] == "diagnostics" and parts[1] in DIAGNOSTICS_ROOMS:
        return "diagnostics/" + parts[1]
    if parts[0].startswith("com_zorv_aldrith_"):  # the JNI headers javac writes
        return "jni_headers"
    return parts[0]


def edges(root):
    found = {}
    for path in sorted(root.rglob("*")):
        if path.suffix not in (".h", ".cpp", ".c") or not path.is_file():
            continue
        source = path.relative_to(root).as_posix()
        from_layer = layer_of(source)
        if from_layer not in ALLOWED:
            continue
        for included in INCLUDE.findall(path.read_text(errors="replace")):
            to_layer = layer_of(included)
            if to_layer != from_layer:
                found.setdefault((from_layer, to_layer), []).append(f"{source}: {included}")
    return found


def main(argv):
    if len(argv) < 2:
        print(__doc__, file=sys.stderr)
        return 2
    root = pathlib.Path(argv[1])
    found = edges(root)
    bad = 0
    for (src, dst), where in sorted(found.items()):
        ok = dst in ALLOWED[src]
        if "--list" in argv or not ok:
            print(f"{'ok ' if ok else 'UP '} {src} -> {dst} ({len(where)} includes)")
        if not ok:
            bad += 1
            for line in where:
                print(f"      {line}")
    if bad:
        print(f"{bad} include edge(s) go against the layer order", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
