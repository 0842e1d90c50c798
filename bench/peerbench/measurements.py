"""The timed runs: silent installs of every contender, interleaved, and the source of
a write (bench/write_source.c)."""

import hashlib
import os
import statistics
import subprocess
import time

from .builds import build_write_source, payload_entries
from .common import LOAD, LOGS, MemorySampler, cached_share, first_birth, log, winerig
from .contenders import forget_install, link_into, verify

def timed_run(p, c, entries, prefix_env):
    forget_install(p, c)
    LOAD.append(os.getloadavg()[0])
    cached = cached_share(p.unix(c.exe)) if c.kind != "msi" else None
    env = dict(prefix_env)
    env.update(c.env)
    logf = p._log
    logf.write(f"\n$ {c.exe} {' '.join(c.args)}\n")
    logf.flush()
    t_spawn = time.time()
    proc = subprocess.Popen(["wine", c.exe] + c.args, env=env, stdout=logf,
                            stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL)
    mem = MemorySampler(proc.pid)
    mem.start()
    _, status, usage = os.wait4(proc.pid, 0)
    t_exit = time.time()
    proc.returncode = os.waitstatus_to_exitcode(status)
    mem.stop()
    target = p.unix(c.target)
    problem = verify(target, entries)
    if problem:
        raise RuntimeError(f"{c.label}: exit {proc.returncode}, {problem}")
    # The extraction starts with the first payload file made, not with the directory:
    # the installer makes and holds its directory before the 1000 ms sleep.
    files = [os.path.join(target, *rel.split("/")) for rel, _, _ in entries]
    born = first_birth(files)
    last = max(os.stat(f).st_ctime for f in files)
    own, others, runnable = mem.within(born, last)
    return {"rc": proc.returncode, "wall": t_exit - t_spawn, "before": born - t_spawn,
            "extraction": last - born, "after": t_exit - last,
            "cpu": usage.ru_utime + usage.ru_stime, "rss_anon_kb": mem.peak["RssAnon"],
            "rss_file_kb": mem.peak["RssFile"], "hwm_kb": mem.peak["VmHWM"],
            # For the cause of slow extractions: the program's page faults, how much of
            # its file was cached before it started, and the CPU it and the rest of the
            # machine (the prefix's wineserver among it) took during the extraction.
            "minflt": usage.ru_minflt, "majflt": usage.ru_majflt, "cached_before": cached,
            "own_share": own, "others_share": others, "runnable": runnable}


def run_contenders(p, groups, runs):
    """groups: [(size, entries, [Contender])]; one warm-up each, then `runs` rounds,
    every round through every group's contenders, starting one later each round."""
    env = dict(p.env)
    for size, entries, cs in groups:
        for c in cs:
            timed_run(p, c, entries, env)
    for i in range(runs):
        for size, entries, cs in groups:
            order = cs[i % len(cs):] + cs[:i % len(cs)]
            for c in order:
                r = timed_run(p, c, entries, env)
                c.runs.append(r)
                log(f"  {size} run {i + 1} {c.label:32s} wall {r['wall']:.3f}  extraction "
                    f"{r['extraction']:.3f}  anon {r['rss_anon_kb'] / 1024:.1f} MB")


def med(runs, key):
    v = [r[key] for r in runs]
    return statistics.median(v), min(v), max(v)


SOURCE_WAYS = (
    ("mapped", "one WriteFile straight from the mapped resource (the installer before)"),
    ("touched", "the same, every page of the resources read once before (untimed)"),
    ("copied", "memcpy from the mapped resource into a 1 MB buffer, WriteFile from it"),
    ("read", "ReadFile from the installer's file into a 1 MB buffer, WriteFile from it (the installer now)"),
    ("preset", "the same, each file's final size set before its first write"),
    ("unbuffered", "the same as read, the source opened with FILE_FLAG_NO_BUFFERING"),
    ("threads", "a reader thread fills two 1 MB buffers in turn, the main thread writes"),
)


def source_part(p, build, runs):
    """The 5x installer's payload written in every way of SOURCE_WAYS, interleaved, one
    warm-up each; every run verified file by file. {way: [seconds]}."""
    entries = payload_entries(build)
    exe = link_into(p, build_write_source(), r"C:\benchbin")
    installer = link_into(p, os.path.join(build, "DVInstall64.exe"), r"C:\benchbin\source")
    target = r"C:\bench\source"
    times = {way: [] for way, _ in SOURCE_WAYS}

    parent = os.path.dirname(p.unix(target))
    if not os.path.isdir(parent):
        os.makedirs(parent)
        p.host_changed(parent)

    def once(way):
        if os.path.lexists(p.unix(target)):
            winerig.remove_tree(p.unix(target))
        os.sync()
        time.sleep(0.3)
        LOAD.append(os.getloadavg()[0])
        # Output to a file: Wine's helper processes keep a pipe open past the program.
        said = os.path.join(LOGS, "write-source.out")
        with open(said, "w") as out:
            rc = subprocess.run(["wine", exe, installer, target, way, str(len(entries))],
                                env=p.env, stdout=out, stderr=subprocess.STDOUT,
                                stdin=subprocess.DEVNULL, timeout=300).returncode
        with open(said) as f:
            text = f.read()
        if rc != 0:
            raise RuntimeError(f"write_source {way}: exit {rc} {text[-500:]}")
        for i, (rel, size, sha) in enumerate(entries):
            if size == 0:
                continue  # an empty payload file has no resource
            f = os.path.join(p.unix(target), f"f{i:05d}")
            if os.path.getsize(f) != size or hashlib.sha256(open(f, "rb").read()).hexdigest() != sha:
                raise RuntimeError(f"write_source {way}: {rel} has other bytes")
        return float(text.strip().splitlines()[-1])

    ways = [w for w, _ in SOURCE_WAYS]
    for way in ways:
        once(way)
    for i in range(runs):
        for way in ways[i % len(ways):] + ways[:i % len(ways)]:
            t = once(way)
            times[way].append(t)
            log(f"  source run {i + 1} {way:8s} {t:.3f}")
    return times
