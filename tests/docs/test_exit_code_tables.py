#!/usr/bin/python3
"""The exit-code tables that administrators read (README.md, docs/deployment.md)
say what base/exit_code.h says: every table whose first two columns are "code" and
"name" lists each enumerator of ExitCode exactly once, in the row of its value, and
no code the installer does not return. The deployment guide's table, the one that
states the rules per run mode, says a code "does not occur" in a mode exactly when
the code's own outcome table (RunEndFor, startup/run_outcomes.h, compiled here for the
host and asked for every outcome) gives it in no run of that mode.

    tests/docs/test_exit_code_tables.py --source .
"""
import argparse
import os
import re
import sys

from host_program import run_host_program

DOCUMENTS = ("README.md", os.path.join("docs", "deployment.md"))


def cells(line):
    return [c.strip() for c in line.strip().strip("|").split("|")]


def tables(path):
    """[(line number, [(line number, code text, names)])] of the exit-code tables."""
    found, rows, start = [], None, None
    with open(path, encoding="utf-8") as f:
        lines = f.read().splitlines()
    for number, line in enumerate(lines + [""], 1):
        if not line.lstrip().startswith("|"):
            if rows is not None:
                found.append((start, rows))
            rows = None
            continue
        c = cells(line)
        if rows is None:
            if [x.lower() for x in c[:2]] == ["code", "name"]:
                rows, start = [], number
            continue
        if set("".join(c)) <= set("-: "):
            continue  # the separator row
        names = re.findall(r"`([^`]*)`", c[1]) if len(c) > 1 else []
        rows.append((number, c[0], names))
    return found


def mode_rows(path):
    """[(line number, code, cells)] of the exit-code table of the deployment guide."""
    out = []
    for _, rows in tables(path):
        with open(path, encoding="utf-8") as f:
            lines = f.read().splitlines()
        for number, code, _ in rows:
            if re.fullmatch(r"\d+", code):
                out.append((number, code, cells(lines[number - 1])))
    return out


def check_table(doc, start, rows, codes):
    errors, seen = [], {}
    values = {name: value for name, value, _ in codes}
    for number, code, names in rows:
        at = f"{doc}:{number}"
        if not re.fullmatch(r"\d+", code):
            errors.append(f"{at}: code {code!r} is not a number")
            continue
        if int(code) not in values.values():
            errors.append(f"{at}: code {code} is not in base/exit_code.h")
        if not names:
            errors.append(f"{at}: code {code} names no enumerator (`kName`)")
        for name in names:
            if name not in values:
                errors.append(f"{at}: {name} is not an enumerator of ExitCode")
            elif values[name] != int(code):
                errors.append(f"{at}: {name} is {values[name]} in base/exit_code.h, "
                              f"the table says {code}")
            if name in seen:
                errors.append(f"{at}: {name} already in the row of line {seen[name]}")
            seen[name] = number
    for name, value, _ in codes:
        if name not in seen:
            errors.append(f"{doc}:{start}: {name} ({value}) is missing from the table")
    return errors


# Asks RunEndFor for every outcome in both modes; prints "silent|wizard code".
TABLE_PROGRAM = r"""
#include <cstdio>
#include "startup/run_outcomes.h"
int main() {
  for (int o = 0; o <= static_cast<int>(RunOutcome::kDeclinedOnEnter); ++o)
    for (int interactive = 0; interactive < 2; ++interactive)
      for (int confirmed = 0; confirmed < 2; ++confirmed) {
        const RunMode mode = interactive ? RunMode::kWizard : RunMode::kSilent;
        RunEnd end = RunEndFor(static_cast<RunOutcome>(o), mode, confirmed != 0);
        std::printf("%s %d\n", interactive ? "wizard" : "silent", ToInt(end.code));
      }
}
"""

# Outcomes that a silent run never has: the wizard's own windows end them.
WIZARD_ONLY = ("kQuitConfirmed", "kClientPromptExit", "kDeclinedOnEnter")


def codes_by_mode(source):
    """{"silent": {codes}, "wizard": {codes}} from the compiled outcome table."""
    out = run_host_program(source, TABLE_PROGRAM, os.path.join("startup", "run_outcomes.cpp"))
    with open(os.path.join(source, "startup", "run_outcomes.h"), encoding="utf-8") as f:
        header = f.read()
    names = re.findall(r"^\s*(k[A-Za-z]+),", header[header.index("enum class RunOutcome"):], re.M)
    modes = {"silent": set(), "wizard": set()}
    lines = out.split("\n")
    for i, line in enumerate(l for l in lines if l):
        mode, code = line.split()
        outcome = names[i // 4]
        if mode == "silent" and outcome in WIZARD_ONLY:
            continue
        modes[mode].add(int(code))
    return modes


def check_modes(doc, rows, modes):
    """The deployment guide's "does not occur" in the silent and wizard columns."""
    errors = []
    for number, code, cols in rows:
        for mode, col in (("silent", 2), ("wizard", 3)):
            says_never = len(cols) > col and cols[col].strip().startswith("does not occur")
            occurs = int(code) in modes[mode]
            if says_never and occurs:
                errors.append(f"{doc}:{number}: code {code} occurs in a {mode} run "
                              f"(startup/run_outcomes.h), the table says it does not")
            if not says_never and not occurs:
                errors.append(f"{doc}:{number}: code {code} never ends a {mode} run "
                              f"(startup/run_outcomes.h), the table says when it does")
    return errors


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--source", required=True)
    opts = ap.parse_args()
    sys.path.insert(0, os.path.join(opts.source, "tools"))
    import gen_exit_codes  # noqa: E402
    codes = gen_exit_codes.parse(os.path.join(opts.source, "base", "exit_code.h"))
    errors, checked = [], 0
    for doc in DOCUMENTS:
        path = os.path.join(opts.source, doc)
        if not os.path.isfile(path):
            errors.append(f"{doc}: missing")
            continue
        found = tables(path)
        if not found:
            errors.append(f"{doc}: no exit-code table (a table whose columns begin "
                          f"with code | name)")
        for start, rows in found:
            checked += 1
            errors += check_table(doc, start, rows, codes)
        if doc == os.path.join("docs", "deployment.md"):
            modes = codes_by_mode(opts.source)
            errors += check_modes(doc, mode_rows(path), modes)
    for e in errors:
        print("FAIL " + e)
    print(f"exit-code tables: {checked} tables against {len(codes)} enumerators of "
          f"base/exit_code.h, {len(errors)} problems")
    return 1 if errors else 0


if __name__ == "__main__":
    sys.exit(main())
