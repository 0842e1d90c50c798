"""The benchmark's run: builds, the parts asked for, the report."""

import argparse
import datetime
import json
import os
import statistics
import time

from .anatomy import anatomy, anatomy_summary
from .check_bench import check_part
from .compressed import compressed_part, compressed_report
from .builds import KEPT, build_installer, build_peers, installer_sizes, make_5x, make_small, payload_entries
from .common import BENCH, BENCH_SRC, LOAD, LOGS, ensure_packages, log, winerig
from .contenders import contenders_for
from .lane32 import lane32_part
from .measurements import run_contenders, source_part
from .report import plot, silent_table, summary, targets, write_report
from .wizard_bench import wizard_part


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--runs", type=int, default=int(os.environ.get("RUNS", 7)))
    ap.add_argument("--parts", default="silent,small,causes,source,anatomy,wizard,lane32,check,compressed")
    ap.add_argument("--causes-runs", type=int, default=9,
                    help="timed runs of each contender of the causes part")
    ap.add_argument("--before", help="an earlier DVInstall64.exe, run beside the installer "
                    "in the causes part")
    ap.add_argument("--out", default=os.path.join(BENCH_SRC, "results"))
    ap.add_argument("--no-build", action="store_true", help="use build/bench as it is")
    ap.add_argument("--idle-seconds", type=float, default=10.0)
    ap.add_argument("--paint-trials", type=int, default=5)
    ap.add_argument("--openings", type=int, default=100,
                    help="openings of the custom page for the wizard's memory")
    opts = ap.parse_args()
    parts = set(opts.parts.split(","))
    # The plot is drawn from the silent runs; the check and wizard parts need none
    # of the peers' builders.
    if parts - {"check"}:
        ensure_packages(peers=not opts.no_build and bool(parts - {"check", "wizard"}),
                        plot=bool(parts & {"silent", "small"}))
    os.makedirs(opts.out, exist_ok=True)
    os.makedirs(LOGS, exist_ok=True)
    load0 = os.getloadavg()
    t_start = time.time()

    if parts == {"compressed"}:
        return compressed_only(opts, load0, t_start)
    builds, peers = {}, {}
    sizes = ["1x"] + (["5x"] if parts & {"silent", "source", "check"} else []) + \
        (["small"] if parts & {"small", "check"} else [])
    # The check part runs only the installer and its bench builds: no peers for it alone.
    need_peers = bool(parts & {"silent", "small", "causes", "anatomy", "source"})
    if opts.no_build:
        builds = {k: os.path.join(KEPT, k) for k in sizes}
    else:
        builds["1x"] = build_installer("1x")
        if "5x" in sizes:
            builds["5x"] = build_installer("5x", *make_5x(builds["1x"]))
        if "small" in sizes:
            builds["small"] = build_installer("small", make_small())
    for k in builds:
        peers[k] = build_peers(k, builds[k]) if not opts.no_build and need_peers \
            else os.path.join(BENCH, "peers", k)

    # The tests' modules (the links an install leaves, the exit codes) are read from
    # the build the benchmark made, not from whatever build/x86_64 holds.
    os.environ["DV_BUILD"] = builds["1x"]
    data = {"labels": {}, "silent": {}, "silent_tables": [], "runs": {}}
    with winerig.Display():
        rig = winerig.Rig(BENCH, os.path.join(builds["1x"], "tests", "probe.exe"), "silent")
        p = rig.prefix("silent")
        try:
            groups = []
            if "silent" in parts:
                for size in ("1x", "5x"):
                    groups.append((size, payload_entries(builds[size]),
                                   contenders_for(p, size, builds[size], peers[size])))
            if "small" in parts:
                groups.append(("small", payload_entries(builds["small"]),
                               contenders_for(p, "small", builds["small"], peers["small"])))
            if groups:
                log(f"silent installs: {opts.runs} runs each after one warm-up")
                run_contenders(p, groups, opts.runs)
            for size, entries, cs in groups:
                data["silent"][size] = {c.key: summary(c) for c in cs}
                data["runs"][size] = {c.key: c.runs for c in cs}
                data["labels"].update({c.key: c.label for c in cs})
                data["silent_tables"].append(silent_table(size, entries, cs))
            if "causes" in parts:
                # Many runs of few contenders at 1x: what the slow extractions have in
                # common (report: "Slow and fast extractions").
                log(f"causes of slow extractions: {opts.causes_runs} runs each")
                cs = contenders_for(p, "1x", builds["1x"], peers["1x"],
                                    keys=("dv", "dv-before", "nsis-store", "floor-idle",
                                          "floor-buffer"),
                                    before=opts.before)
                run_contenders(p, [("1x", payload_entries(builds["1x"]), cs)], opts.causes_runs)
                data["causes_runs"] = {"1x": {c.key: c.runs for c in cs}}
                data["labels"].update({c.key: c.label for c in cs})
            if "anatomy" in parts:
                log("anatomy of the silent run (1x, perf)")
                cs = contenders_for(p, "1x", builds["1x"], peers["1x"], keys=("dv", "floor-idle"))
                data["labels"].update({c.key: c.label for c in cs})
                runs = anatomy(p, cs[0], cs[1], payload_entries(builds["1x"]),
                               max(3, opts.runs // 2))
                data["anatomy_runs"] = runs
                data["anatomy"] = anatomy_summary(runs)
            if "check" in parts:
                log(f"the package check: its own time, and silent runs with and without it "
                    f"({opts.runs} runs each)")
                data["check"] = check_part(p, builds, payload_entries, opts.runs)
            if "compressed" in parts:
                log("the compressed payload (realistic payload)")
                data["compressed"] = compressed_part(p, opts.runs)
            if "source" in parts:
                log("the source of a write (5x)")
                data["source"] = source_part(p, builds["5x"], opts.runs)
        finally:
            p.close()
    if "lane32" in parts:
        log("the 32-bit build in the 32-bit lane")
        data["lane32"] = lane32_part(opts.runs)
    if "wizard" in parts:
        log("wizard")
        data["wizard"] = wizard_part(builds["1x"], opts.paint_trials, opts.idle_seconds,
                                     opts.openings)

    load1 = os.getloadavg()
    during = (f", {min(LOAD):.2f}-{max(LOAD):.2f} (median {statistics.median(LOAD):.2f}) "
              f"before the silent runs" if LOAD else "")
    data["header"] = (f"{winerig.wine_version()}; {os.cpu_count()} cores; {opts.runs} timed runs "
                      f"per contender after one warm-up, interleaved; 1-minute load average "
                      f"{load0[0]:.2f} at the start, {load1[0]:.2f} at the end{during}; "
                      f"{datetime.datetime.now().strftime('%Y-%m-%d %H:%M')}; "
                      f"{time.time() - t_start:.0f} s")
    data["sizes"] = installer_sizes(builds, peers)
    data["targets"] = targets(data)
    with open(os.path.join(opts.out, "peers.json"), "w") as f:
        json.dump(data, f, indent=1, ensure_ascii=False)
    if data["silent"]:
        plot(data, os.path.join(opts.out, "peers.png"))
    print(write_report(data, opts.out))
    if "compressed" in data:
        write_compressed(data["compressed"], data["header"], opts.out)
    return 0


def write_compressed(c, header, out):
    with open(os.path.join(out, "compressed.json"), "w") as f:
        json.dump(c, f, indent=1, ensure_ascii=False)
    text = compressed_report(c, header)
    with open(os.path.join(out, "compressed.md"), "w") as f:
        f.write(text)
    print(text)


def compressed_only(opts, load0, t_start):
    """--parts compressed: its own prefix and report (bench/results/compressed.md),
    the other parts' results left as they are."""
    # The rig's modules (links, exit codes) from a build of the benchmark's.
    one = build_installer("1x")
    os.environ["DV_BUILD"] = one
    with winerig.Display():
        rig = winerig.Rig(BENCH, os.path.join(one, "tests", "probe.exe"), "compressed")
        p = rig.prefix("compressed")
        try:
            c = compressed_part(p, opts.runs)
        finally:
            p.close()
    load1 = os.getloadavg()
    during = (f", {min(LOAD):.2f}-{max(LOAD):.2f} (median {statistics.median(LOAD):.2f}) "
              f"during the silent runs" if LOAD else "")
    header = (f"{winerig.wine_version()}; {os.cpu_count()} cores; {opts.runs} timed runs per "
              f"contender after one warm-up, interleaved; 1-minute load average {load0[0]:.2f} at "
              f"the start, {load1[0]:.2f} at the end{during}; "
              f"{datetime.datetime.now().strftime('%Y-%m-%d %H:%M')}; {time.time() - t_start:.0f} s")
    write_compressed(c, header, opts.out)
    return 0

