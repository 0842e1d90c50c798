#!/usr/bin/env python3
"""Fails the build when a source file includes a header of a layer it may not
use. The layers, each with the layers it may include (besides itself):

    base      -
    manifest  base
    engine    base manifest
    winui     base
    controls  base winui
    startup   base manifest engine            (the services: run forms, the
                                               target directory, usage events,
                                               the running client; a floor below
                                               the wizard)
    wizard    base manifest engine winui controls startup
    startup/main.cpp                          everything: the entry point sits above
                                               every layer and only wires

A layer's sub-folders (engine/install_dir, engine/earlier, ...) belong to it. Within a
layer no unit may reach itself again through its includes (an include circle).

A header generated from a layer's table (controls/skin.table, wizard/layout.table;
tools/gen_layout.py) lands in generated/<layer>/ and is included as
"generated/<layer>/<name>.h": it belongs to that layer and is held to the same
rules. An include of generated/<folder>/ whose folder is no layer with a table
fails too, so that a generated header cannot slip past the rules.

docs/architecture.md draws the same picture.
Usage: check_layers.py ROOT STAMP"""

import os
import re
import sys

ALLOWED = {
    "base": set(),
    "manifest": {"base"},
    "engine": {"base", "manifest"},
    "winui": {"base"},
    "controls": {"base", "winui"},
    "startup": {"base", "manifest", "engine"},
    "wizard": {"base", "manifest", "engine", "winui", "controls", "startup"},
}
WIRING = {"startup/main.cpp"}
INCLUDE = re.compile(r'^\s*#\s*include\s+"(?:generated/)?([a-z_]+)/[^"]+"', re.M)
GENERATED = re.compile(r'^\s*#\s*include\s+"generated/([a-z_]+)/[^"]+"', re.M)


def tables(root, layer):
    """The tables of a layer the headers in generated/<layer>/ are made from."""
    folder = os.path.join(root, layer)
    return sorted(n for n in os.listdir(folder) if n.endswith(".table")) \
        if os.path.isdir(folder) else []


def sources(root, layer):
    """Every .cpp and .h of a layer, its sub-folders included, as "layer/..." paths."""
    out = []
    for folder, dirs, names in os.walk(os.path.join(root, layer)):
        dirs.sort()
        for name in sorted(names):
            if name.endswith((".cpp", ".h")):
                out.append(os.path.relpath(os.path.join(folder, name), root).replace(os.sep, "/"))
    return out


def violations(root):
    out = []
    for layer, allowed in ALLOWED.items():
        for rel in sources(root, layer):
            if rel in WIRING:
                continue
            with open(os.path.join(root, rel), encoding="utf-8", errors="replace") as f:
                text = f.read()
            for target in INCLUDE.findall(text):
                if target != layer and target in ALLOWED and target not in allowed:
                    out.append(f"{rel}: includes {target}/, which the {layer} layer may not use")
            for folder in GENERATED.findall(text):
                if folder not in ALLOWED or not tables(root, folder):
                    out.append(f"{rel}: includes generated/{folder}/, made from no layer's table")
    return out


UNIT_INCLUDE = re.compile(r'^\s*#\s*include\s+"([a-z_]+/[^"]+)\.h"', re.M)


def circles(root):
    """Include circles between the units of a layer (a unit: x.h with x.cpp): a unit
    that reaches itself again through what it includes cannot be read, tested or
    replaced on its own."""
    edges = {}
    for layer in ALLOWED:
        for rel in sources(root, layer):
            if rel in WIRING:
                continue
            unit = rel.rsplit(".", 1)[0]
            with open(os.path.join(root, rel), encoding="utf-8", errors="replace") as f:
                for target in UNIT_INCLUDE.findall(f.read()):
                    if target != unit and target.split("/", 1)[0] == layer:
                        edges.setdefault(unit, set()).add(target)
    found, state = [], {}

    def visit(unit, path):
        state[unit] = "open"
        for nxt in sorted(edges.get(unit, ())):
            if state.get(nxt) == "open":
                cycle = path[path.index(nxt):] + [nxt]
                found.append("include circle: " + " -> ".join(cycle))
            elif nxt not in state:
                visit(nxt, path + [nxt])
        state[unit] = "done"

    for unit in sorted(edges):
        if unit not in state:
            visit(unit, [unit])
    return found


def main():
    root, stamp = sys.argv[1], sys.argv[2]
    found = violations(root) + circles(root)
    if found:
        print("layer rules broken:\n  " + "\n  ".join(found), file=sys.stderr)
        return 1
    with open(stamp, "w") as f:
        f.write("ok\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())
