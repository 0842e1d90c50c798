#!/usr/bin/python3
"""The shipped installers carry no trace of the test builds' fault seam
(tests/e2e/fault_injection.cpp): neither its environment variables nor the names of
its points, in ASCII or UTF-16. The test build itself must carry them, or the
search would prove nothing.

    tests/release/test_no_test_seam.py --shipped dist/DVInstall.exe dist/DVInstall64.exe \
        --seam build/x86_64/tests/DVInstallFaults.exe
"""

import argparse
import os
import sys

TRACES = ["DVINSTALL_FAULTS", "DVINSTALL_FAULTS_FIRED", "fault_injection", "delete-checked",
          "replace-aside", "run-checked", "payload-written",
          "worker-recheck"]


def traces(path):
    with open(path, "rb") as f:
        data = f.read()
    return [t for t in TRACES if t.encode() in data or t.encode("utf-16-le") in data]


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--shipped", nargs="+", required=True)
    ap.add_argument("--seam", required=True, help="a test build with the seam linked in")
    opts = ap.parse_args()
    errors = []
    if not traces(opts.seam):
        errors.append(f"{opts.seam}: none of {TRACES} found in the test build: the search "
                      "looks for the wrong names")
    for path in opts.shipped:
        found = traces(path)
        if found:
            errors.append(f"{path}: carries the test seam's {', '.join(found)}")
        else:
            print(f"ok   {os.path.basename(path)}: no trace of the test seam")
    for e in errors:
        print("FAIL " + e)
    return 1 if errors else 0


if __name__ == "__main__":
    sys.exit(main())
