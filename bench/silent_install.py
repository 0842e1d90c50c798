#!/usr/bin/python3
"""Silent install of the release under Wine, split into its phases, next to a
raw-write floor (one CreateFileW + one WriteFile per payload file from the
mapped resource) built from the same payload in the same run.

Phases of one installer run, from the host clock:
  before     spawn .. birth of the target directory (start-up, the "startinstall"
             reporter wait, the removal list, the fixed 1000 ms sleep)
  extraction birth of the target directory .. last payload file's mtime
  after      last payload file .. exit (event command, registration, links,
             uninstall data and the up-to-1000 ms poll of the main thread)
The floor is timed the same way (its extraction is all it does).

  bench/silent_install.py [--runs N] [--out bench/results]
Needs the x86_64 build (scripts/build) and /work/shared/peers (PEERS_DIR).
"""

import argparse
import datetime
import json
import os
import statistics
import subprocess
import sys
import time

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), ".."))
sys.path.insert(0, os.path.join(ROOT, "tests", "e2e"))
import winerig  # noqa: E402

BUILD = os.path.join(ROOT, "build", "x86_64")
PEERS = os.environ.get("PEERS_DIR", "/work/shared/peers")


def stat_times(path):
    out = subprocess.run(["stat", "-c", "%.9W %.9Y", path], capture_output=True, text=True,
                         check=True).stdout.split()
    return float(out[0]), float(out[1])


def payload_entries():
    with open(os.path.join(BUILD, "payload.list"), encoding="utf-8") as f:
        names = [l.rstrip("\n") for l in f if l.strip()]
    return [(n, os.path.getsize(os.path.join(BUILD, "payload", n))) for n in names]


def build_floor(outdir):
    os.makedirs(outdir, exist_ok=True)
    env = dict(os.environ, FILE_ALIGN="0x1000")
    log = os.path.join(outdir, "make-raw-write.log")
    with open(log, "w") as f:
        subprocess.run([os.path.join(PEERS, "make-raw-write.sh"), os.path.join(BUILD, "payload"),
                        outdir, "raw-fa4k.exe"], env=env, stdout=f, stderr=subprocess.STDOUT,
                       check=True)
    return os.path.join(outdir, "raw-fa4k.exe")


def one_run(p, program, args, target_win, entries):
    target = p.unix(target_win)
    subprocess.run(["rm", "-rf", target], check=True)
    os.sync()
    t_spawn = time.time()
    rc, seconds = p.wine(program, args)
    t_exit = t_spawn + seconds
    born, _ = stat_times(target)
    last = 0.0
    for name, size in entries:
        f = os.path.join(target, *name.split("/"))
        if not os.path.isfile(f) or os.path.getsize(f) != size:
            raise RuntimeError(f"{program}: {name} missing or of the wrong size")
        last = max(last, stat_times(f)[1])
    return {"rc": rc, "wall": seconds, "before": born - t_spawn, "extraction": last - born,
            "after": t_exit - last}


def summarise(runs, key):
    v = [r[key] for r in runs]
    return statistics.median(v), min(v), max(v)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--runs", type=int, default=int(os.environ.get("RUNS", 5)))
    ap.add_argument("--out", default=os.path.join(ROOT, "bench", "results"))
    opts = ap.parse_args()
    os.makedirs(opts.out, exist_ok=True)
    installer = os.path.join(BUILD, "DVInstall64.exe")
    floor = build_floor(os.path.join(BUILD, "bench"))
    entries = payload_entries()
    contenders = {
        "DVInstall64 /s x C:\\bench\\dv 0": (installer, ["/s", "x", r"C:\bench\dv", "0"],
                                            r"C:\bench\dv"),
        "raw-write floor (file alignment 0x1000)": (floor, [r"C:\bench\raw"], r"C:\bench\raw"),
    }
    results = {name: [] for name in contenders}
    with winerig.Display():
        rig = winerig.Rig(BUILD, os.path.join(BUILD, "tests", "probe.exe"), "bench")
        p = rig.prefix("bench")
        try:
            for name, (prog, args, target) in contenders.items():
                one_run(p, prog, args, target, entries)  # warm-up, not counted
            for i in range(opts.runs):
                for name, (prog, args, target) in contenders.items():
                    results[name].append(one_run(p, prog, args, target, entries))
        finally:
            p.close()

    version = winerig.wine_version()
    total = sum(s for _, s in entries)
    stamp = datetime.datetime.now().strftime("%Y-%m-%d %H:%M")
    lines = [f"payload: {len(entries)} files, {total / 1e6:.1f} MB; {version}; {os.cpu_count()} "
             f"cores; {opts.runs} runs each after one warm-up; {stamp}", "",
             "| run | wall s | before extraction s | extraction s | after extraction s |",
             "|---|---|---|---|---|"]
    for name, runs in results.items():
        cells = []
        for key in ("wall", "before", "extraction", "after"):
            med, lo, hi = summarise(runs, key)
            cells.append(f"{med:.3f} ({lo:.3f}-{hi:.3f})")
        lines.append(f"| {name} | " + " | ".join(cells) + " |")
    names = list(results)
    ratio = summarise(results[names[0]], "extraction")[0] / summarise(results[names[1]],
                                                                      "extraction")[0]
    lines += ["", f"extraction / floor (medians): {ratio:.2f} (target: at most 1.20)",
              "", "Median (min-max). Times from the host clock: spawn, birth of the target "
              "directory, mtime of the last payload file, exit."]
    text = "\n".join(lines) + "\n"
    print(text)
    with open(os.path.join(opts.out, "latest.md"), "w") as f:
        f.write(text)
    with open(os.path.join(opts.out, "latest.json"), "w") as f:
        json.dump({"results": results, "ratio": ratio, "wine": version, "when": stamp}, f,
                  indent=1)
    return 0


if __name__ == "__main__":
    sys.exit(main())
