#!/usr/bin/python3
"""The worker's step table in docs/architecture.md (the block between the
"plan table" markers) is the install's plan as engine/plan/install_plan.h holds
it: every step in its order, with the condition that puts it in a run's plan, the
question it asks of the install directory and what it needs of the run so far.
The table is printed by a small program compiled here for the host against the
plan's own table.

    tests/docs/test_step_diagram.py --source .           check
    tests/docs/test_step_diagram.py --source . --print   the block as it should read
"""
import argparse
import os
import sys

from host_program import run_host_program

DOCUMENT = os.path.join("docs", "architecture.md")
BEGIN = "<!-- plan table: tests/docs/test_step_diagram.py checks it against engine/plan -->"
END = "<!-- end of the plan table -->"

# Prints "step|condition|gate|needs" for every row of the plan's table.
TABLE_PROGRAM = r"""
#include <cstdio>
#include "engine/plan/install_plan.h"
int main() {
  int count = 0;
  const PlanStep* table = PlanTable(count);
  for (int i = 0; i < count; ++i)
    std::printf("%s|%s|%s|%s\n", ActionName(table[i].action), PlanConditionText(table[i].when),
                GateText(table[i].gate), RunConditionText(table[i].needs));
}
"""

HEADER = ("step", "in the plan when", "directory", "needs")
WIDTHS = (40, 30, 19)


def line(fields):
    out = "".join(f.ljust(w) for f, w in zip(fields, WIDTHS)) + fields[-1]
    return out.rstrip()


def plan_rows(source):
    out = run_host_program(source, TABLE_PROGRAM, os.path.join("engine", "plan", "install_plan.cpp"))
    return [tuple(l.split("|")) for l in out.splitlines() if l]


def expected_block(source):
    return [line(HEADER)] + [line(r) for r in plan_rows(source)]


def documented_block(path):
    """(line number of the first row, [lines]) between the markers, fences left out."""
    with open(path, encoding="utf-8") as f:
        lines = f.read().splitlines()
    if BEGIN not in lines or END not in lines:
        return None, None
    start, end = lines.index(BEGIN), lines.index(END)
    body = [(n + 1, l.rstrip()) for n, l in enumerate(lines[start + 1:end], start + 1)
            if not l.startswith("```")]
    return (body[0][0] if body else start + 1), [l for _, l in body]


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--source", required=True)
    ap.add_argument("--print", action="store_true", help="print the block as it should read")
    opts = ap.parse_args()
    expected = expected_block(opts.source)
    if opts.print:
        print("\n".join([BEGIN, "```"] + expected + ["```", END]))
        return 0
    first, documented = documented_block(os.path.join(opts.source, DOCUMENT))
    errors = []
    if documented is None:
        errors.append(f"{DOCUMENT}: no plan table (the lines {BEGIN!r} and {END!r})")
    else:
        for i in range(max(len(expected), len(documented))):
            want = expected[i] if i < len(expected) else "(nothing)"
            have = documented[i] if i < len(documented) else "(nothing)"
            if want != have:
                errors.append(f"{DOCUMENT}:{first + i}: reads {have!r}, the plan says {want!r}")
    for e in errors:
        print("FAIL " + e)
    print(f"step diagram: {len(expected) - 1} steps of engine/plan against {DOCUMENT}, "
          f"{len(errors)} problems")
    return 1 if errors else 0


if __name__ == "__main__":
    sys.exit(main())
