"""The shipping 32-bit build's silent install in the 32-bit lane (WoW64 under Wine,
every 32-bit process emulated by qemu's user-mode i386 emulator, scripts/lane32): an
emulated figure, run inside the lane's namespace.

  scripts/lane32 run wow64 /usr/bin/python3 -m peerbench.lane32 \\
      --installer dist/DVInstall.exe --probe build/x86_64/tests/probe.exe \\
      --build build/i686 --runs N --out FILE.json
"""

import argparse
import json
import os
import subprocess

from .builds import payload_entries
from .common import BENCH_SRC, LOGS, ROOT, log, winerig
from .contenders import Contender, link_into
from .measurements import run_contenders


def inside(argv=None):
    ap = argparse.ArgumentParser()
    for name in ("--installer", "--probe", "--build", "--out"):
        ap.add_argument(name, required=True)
    ap.add_argument("--runs", type=int, default=3)
    opts = ap.parse_args(argv)
    with winerig.Display():
        rig = winerig.Rig(opts.build, opts.probe, "bench-lane32", lane="wow64")
        p = rig.prefix("lane32")
        try:
            target = r"C:\bench\lane32-dv"
            exe = link_into(p, os.path.abspath(opts.installer), r"C:\benchbin\lane32")
            c = Contender("dv32", "DVInstall.exe /s, 32-bit, WoW64 lane (emulated)", exe,
                          ["/s", "x", target, "0"], target, kind="dv")
            run_contenders(p, [("lane32", payload_entries(opts.build), [c])], opts.runs)
        finally:
            p.close()
    with open(opts.out, "w") as f:
        json.dump(c.runs, f)


def lane32_part(runs):
    """The i686 build of scripts/build (build/i686, dist/DVInstall.exe) in the lane;
    its timed runs, or None when the lane or the build is missing."""
    installer = os.path.join(ROOT, "dist", "DVInstall.exe")
    build = os.path.join(ROOT, "build", "i686")
    probe = os.path.join(ROOT, "build", "x86_64", "tests", "probe.exe")
    lane = os.path.join(ROOT, "scripts", "lane32")
    if not all(os.path.exists(x) for x in (installer, build, probe)) or \
            subprocess.run([lane, "check"]).returncode != 0:
        log("lane32: no i686 build, probe or lane (scripts/build, scripts/lane32 setup): skipped")
        return None
    out = os.path.join(LOGS, "lane32.json")
    env = dict(os.environ, PYTHONPATH=BENCH_SRC)
    with open(os.path.join(LOGS, "lane32.log"), "w") as f:
        rc = subprocess.run([lane, "run", "wow64", "/usr/bin/python3", "-m", "peerbench.lane32",
                             "--installer", installer, "--probe", probe, "--build", build,
                             "--runs", str(runs), "--out", out], env=env, cwd=BENCH_SRC,
                            stdout=f, stderr=subprocess.STDOUT).returncode
    if rc != 0:
        log(f"lane32: failed ({rc}), see {os.path.join(LOGS, 'lane32.log')}")
        return None
    with open(out) as f:
        return json.load(f)


if __name__ == "__main__":
    inside()
