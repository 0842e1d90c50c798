#!/usr/bin/python3
"""What a newcomer does first: clone the repository and run ./scripts/demo, then
./scripts/demo --wizard. The clone is of the committed HEAD, in a scratch folder with
no build/ and no dist/; it shares only what a machine has after its first demo (the
Debian packages and the 32-bit lane). Each demo must end with status 0 and a summary
that names the install directory, the run's outcome and the registry values the
install wrote, read back through the probe.

    tests/demo/test_fresh_clone.py --source . --work build/x86_64/fresh-clone [--no-wizard]
"""

import argparse
import os
import re
import shutil
import subprocess
import sys
import time

# The summary's lines (tests/e2e/demo.py prints them).
TARGET_LINE = re.compile(r"^target directory: (.+): (\d+) files, ([\d,]+) bytes$", re.M)
REGISTRY_LINE = re.compile(r"^  \[(32|64)-bit\] (.+)\\([^\\=]+) = (.*)$", re.M)
UNINSTALL_KEY = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\云梭国际版"
MAKER_KEY = "SOFTWARE\\velmo\\drovan"


def run_demo(clone, args, log_path):
    """./scripts/demo ARGS in the clone; its status and its whole output. DISPLAY is
    taken away so that --wizard is driven under Xvfb, as on a machine without a screen
    (a whole test run has a display of its own, which no one would click)."""
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "DV_BUILD")}
    t0 = time.monotonic()
    with open(log_path, "wb") as log:
        proc = subprocess.run(["./scripts/demo", *args], cwd=clone, env=env,
                              stdout=log, stderr=subprocess.STDOUT, timeout=1800)
    with open(log_path, encoding="utf-8", errors="replace") as f:
        out = f.read()
    return proc.returncode, out, time.monotonic() - t0


def summary_problems(out, rc, expect_code, expect_name):
    """What the demo's status and summary miss; empty when all is there."""
    problems = []
    if rc != 0:
        problems.append(f"the demo ended with status {rc}")
    target = TARGET_LINE.search(out)
    if not target:
        problems.append("the summary names no install directory with its files")
    elif int(target.group(2)) == 0:
        problems.append(f"the install directory {target.group(1)} holds no files")
    outcome = f"exit code {expect_code} ({expect_name}"
    if outcome not in out:
        problems.append(f"the summary does not say '{outcome}...)'")
    values = {(key, name): value for _, key, name, value in REGISTRY_LINE.findall(out)}
    wanted = [(UNINSTALL_KEY, "InstallLocation"), (UNINSTALL_KEY, "DisplayName"),
              (MAKER_KEY, "path")]
    for key, name in wanted:
        if (key, name) not in values:
            problems.append(f"the summary's registry section lacks {key}\\{name}")
    if target and values.get((UNINSTALL_KEY, "InstallLocation"), "").rstrip("\\").lower() != \
            target.group(1).rstrip("\\").lower():
        problems.append("InstallLocation in the summary is not the install directory it names")
    if values.get((UNINSTALL_KEY, "DisplayName")) not in (None, "云梭国际版"):
        problems.append(f"DisplayName is {values[(UNINSTALL_KEY, 'DisplayName')]!r}")
    return problems


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--source", required=True, help="the repository to clone (its HEAD)")
    ap.add_argument("--work", required=True, help="a scratch folder, emptied first")
    ap.add_argument("--no-wizard", action="store_true", help="only the silent demo")
    opts = ap.parse_args()
    work = os.path.abspath(opts.work)
    if os.path.exists(work):
        shutil.rmtree(work)
    os.makedirs(work)
    clone = os.path.join(work, "DVInstall")
    subprocess.run(["git", "clone", "--quiet", "--no-local", os.path.abspath(opts.source), clone],
                   check=True)
    head = subprocess.run(["git", "-C", clone, "rev-parse", "--short", "HEAD"],
                          capture_output=True, text=True, check=True).stdout.strip()
    for left in ("build", "dist"):
        if os.path.exists(os.path.join(clone, left)):
            print(f"FAIL: the clone already holds {left}/ (committed build output)")
            return 1
    print(f"fresh clone of {head} in {clone}", flush=True)

    runs = [([], 1, "kEntryPoint: a complete install")]
    if not opts.no_wizard:
        runs.append((["--wizard"], 0, "kFinished"))
    failed = False
    for args, code, name in runs:
        label = " ".join(["./scripts/demo", *args])
        log = os.path.join(work, "demo" + "".join(a.strip("-/") for a in args) + ".log")
        rc, out, took = run_demo(clone, args, log)
        problems = summary_problems(out, rc, code, name)
        if problems:
            failed = True
            print(f"FAIL {label} ({took:.0f} s):")
            for p in problems:
                print(f"    {p}")
            print("  the demo's last lines:")
            for line in out.splitlines()[-40:]:
                print(f"    | {line}")
            print(f"  the whole output: {log}")
        else:
            print(f"ok   {label} ({took:.0f} s)", flush=True)
    if not failed:
        shutil.rmtree(work, ignore_errors=True)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
