#!/usr/bin/python3
"""The exit-code tables that administrators read (README.md, docs/deployment.md)
say what base/exit_code.h says: every table whose first two columns are "code" and
"name" lists each enumerator of ExitCode exactly once, in the row of its value, and
no code the installer does not return.

    tests/docs/test_exit_code_tables.py --source .
"""
import argparse
import os
import re
import sys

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
    for e in errors:
        print("FAIL " + e)
    print(f"exit-code tables: {checked} tables against {len(codes)} enumerators of "
          f"base/exit_code.h, {len(errors)} problems")
    return 1 if errors else 0


if __name__ == "__main__":
    sys.exit(main())
