#!/usr/bin/python3
"""Prints a text setting of the release's manifest (manifest/manifest.cpp, where
every setting is written as /*name*/ "text" or /*name*/ L"text"), for the scripts
that need one outside the installer (scripts/release signs with the description
and the vendor site).

  manifest_value.py <manifest.cpp> <name>
"""
import re
import sys


def value(path, name):
    with open(path, encoding="utf-8") as f:
        text = f.read()
    found = re.findall(r"/\*" + re.escape(name) + r'\*/\s*L?"((?:[^"\\\n]|\\.)*)"', text)
    if len(found) != 1:
        raise SystemExit(f"{path}: {len(found)} text settings named {name}, expected 1")
    if "\\" in found[0]:
        raise SystemExit(f"{path}: {name} holds an escape sequence, which is not read here")
    return found[0]


if __name__ == "__main__":
    if len(sys.argv) != 3:
        raise SystemExit(__doc__)
    print(value(sys.argv[1], sys.argv[2]))
