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
INCLUDE = re.compile(r'^\s*#\s*include\s+"([a-z_]+)/[^"]+"', re.M)


def violations(root):
    out = []
    for layer, allowed in ALLOWED.items():
        folder = os.path.join(root, layer)
        for name in sorted(os.listdir(folder)):
            if not name.endswith((".cpp", ".h")):
                continue
            rel = f"{layer}/{name}"
            if rel in WIRING:
                continue
            with open(os.path.join(folder, name), encoding="utf-8", errors="replace") as f:
                text = f.read()
            for target in INCLUDE.findall(text):
                if target != layer and target in ALLOWED and target not in allowed:
                    out.append(f"{rel}: includes {target}/, which the {layer} layer may not use")
    return out


def main():
    root, stamp = sys.argv[1], sys.argv[2]
    found = violations(root)
    if found:
        print("layer rules broken:\n  " + "\n  ".join(found), file=sys.stderr)
        return 1
    with open(stamp, "w") as f:
        f.write("ok\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())
