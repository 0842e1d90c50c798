#!/usr/bin/python3
"""Where the Wine rows' time went in a run: the phases every table wrote
(<build>/e2e/phases/<table>.json), added up over all rows and per table.
phase_summary.py FOLDER...: prints the summary; nothing when no table wrote one."""

import glob
import json
import os
import sys


def main(folders):
    builds = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "build")
    tables = {}
    for folder in folders:
        # A table's name: its build folder below build/ and its work folder.
        where = os.path.relpath(os.path.join(folder, "..", ".."), builds)
        for path in sorted(glob.glob(os.path.join(folder, "*.json"))):
            with open(path, encoding="utf-8") as f:
                name = os.path.splitext(os.path.basename(path))[0]
                tables[f"{where}/{name}"] = json.load(f)
    if not tables:
        return 0
    total, rows = {}, 0
    for t in tables.values():
        rows += t["rows"]
        for k, v in t["phases"].items():
            total[k] = total.get(k, 0.0) + v
    whole = sum(total.values()) or 1.0
    print(f"where the Wine rows' time went ({rows} rows in {len(tables)} tables; seconds, "
          "added up over the rows):")
    for k, v in sorted(total.items(), key=lambda kv: -kv[1]):
        print(f"  {k:<14} {v:7.0f} s  {100 * v / whole:4.1f} %  ({v / max(rows, 1):.1f} s a row)")
    # The 32-bit lane runs under an emulator (qemu-i386 for Wine's 32-bit side): its
    # rows against the 64-bit lane's, phase by phase.
    lanes = {}
    for name, t in tables.items():
        lane = "32-bit lane" if name.startswith("i686/") or "/i686/" in name else "64-bit lane"
        rows_, phases = lanes.setdefault(lane, [0, {}])
        lanes[lane][0] += t["rows"]
        for k, v in t["phases"].items():
            phases[k] = phases.get(k, 0.0) + v
    for lane, (n, phases) in sorted(lanes.items()):
        each = ", ".join(f"{k} {v / max(n, 1):.1f}" for k, v in
                         sorted(phases.items(), key=lambda kv: -kv[1]))
        print(f"  {lane}, a row on average ({n} rows): {each} s")
    print("  the five longest tables:")
    for name, t in sorted(tables.items(), key=lambda kv: -kv[1]["wall"])[:5]:
        top = ", ".join(f"{k} {v:.0f}" for k, v in sorted(t["phases"].items(), key=lambda kv: -kv[1]))
        print(f"  {t['wall']:6.0f} s {t['rows']:3d} rows  {name}: {top}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
