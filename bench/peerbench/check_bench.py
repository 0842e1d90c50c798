"""The package check (engine/package_check.h): its own time at each payload size, and the
silent run with and without it, side by side.

The check's time comes from tests/check_time.exe, a console program of each build that
carries the installer's resources (the same object) and checks itself as the installer
does, several times in one process (the first read of its file is the installer's case;
the rest read from the page cache). The run without the check is tests/DVInstallNoCheck.exe,
a bench build whose check says "intact" at once; the shipping installer always checks."""

import os
import re
import statistics
import subprocess

from .common import LOGS, log, winerig
from .contenders import Contender, link_into
from .measurements import run_contenders


def check_times(p, build, size, runs):
    """Milliseconds of each check in one process of check_time.exe (runs checks)."""
    exe = link_into(p, os.path.join(build, "tests", "check_time.exe"), rf"C:\benchbin\{size}")
    out = os.path.join(LOGS, f"check-time-{size}.txt")
    # Into a file: the prefix's persistent wineserver would hold a pipe open.
    with open(out, "w") as f:
        r = subprocess.run(["wine", exe, str(runs)], env=p.env, stdout=f,
                           stderr=subprocess.DEVNULL, timeout=600)
    with open(out) as f:
        text = f.read()
    if r.returncode != 0:
        raise RuntimeError(f"check_time.exe {size}: exit {r.returncode}: {text}")
    return [(float(m.group(1)), float(m.group(2)))
            for m in re.finditer(r"^([0-9.]+) ms ([0-9.]+) cpu intact", text, re.M)]


def check_part(p, builds, entries_of, runs):
    """{size: {"check_ms": [...], "payload_mb": n, "dv": runs, "nocheck": runs}}."""
    out = {}
    for size, build in builds.items():
        entries = entries_of(build)
        times = check_times(p, build, size, max(runs, 5))
        log(f"  check {size}: first {times[0][0]:.1f} ms ({times[0][1]:.1f} ms CPU), median of "
            f"the rest {statistics.median(t for t, _ in times[1:]):.1f} ms "
            f"({statistics.median(c for _, c in times[1:]):.1f} ms CPU)")
        t = lambda key: rf"C:\bench\{size}-{key}"
        dv = Contender("dv", "DVInstall64 /s", link_into(p, os.path.join(build, "DVInstall64.exe"),
                                                         rf"C:\benchbin\{size}"),
                       ["/s", "x", t("dv"), "0"], t("dv"), kind="dv")
        nocheck = Contender("dv-nocheck", "DVInstall64 /s without the check (bench build)",
                            link_into(p, os.path.join(build, "tests", "DVInstallNoCheck.exe"),
                                      rf"C:\benchbin\{size}\nocheck"),
                            ["/s", "x", t("dv-nocheck"), "0"], t("dv-nocheck"), kind="dv")
        run_contenders(p, [(size, entries, [dv, nocheck])], runs)
        out[size] = {"check_ms": times, "payload_mb": sum(s for _, s, _ in entries) / 1e6,
                     "dv": dv.runs, "nocheck": nocheck.runs}
    return out


def check_table(data):
    """The report's lines for the part."""
    lines = ["| payload | payload MB | check, first in its process ms (CPU) | check, again ms (CPU) "
             "| MB/s | silent wall with the check s | without s | difference |",
             "|---|---|---|---|---|---|---|---|"]
    for size, d in data.items():
        again = statistics.median(t for t, _ in d["check_ms"][1:])
        again_cpu = statistics.median(c for _, c in d["check_ms"][1:])
        first, first_cpu = d["check_ms"][0]
        with_, without = (statistics.median(r["wall"] for r in d[k]) for k in ("dv", "nocheck"))
        span = lambda k: (min(r["wall"] for r in d[k]), max(r["wall"] for r in d[k]))
        lo1, hi1 = span("dv")
        lo0, hi0 = span("nocheck")
        lines.append(f"| {size} | {d['payload_mb']:.1f} | {first:.1f} ({first_cpu:.1f}) | "
                     f"{again:.1f} ({again_cpu:.1f}) | "
                     f"{d['payload_mb'] / again * 1000:.0f} | {with_:.3f} ({lo1:.3f}-{hi1:.3f}) | "
                     f"{without:.3f} ({lo0:.3f}-{hi0:.3f}) | {100 * (with_ - without) / without:+.1f} % |")
    return lines
