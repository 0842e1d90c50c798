"""The anatomy of a silent run: perf records the scheduler's events of the whole
machine while one installer runs; from them the span of every wait and who had the
CPUs during the extraction."""

import os
import re
import statistics
import subprocess
import time

from .common import (LOGS, SLEEP_BEFORE_EXTRACTION, UNINSTALL_DAT_WAIT, first_birth, log,
                     pids_of_prefix)
from .contenders import forget_install, verify

# --- anatomy: what runs while a silent install runs -------------------------------------
#
# perf records the scheduler's events of the whole machine (every context switch, fork
# and exit) while one installer runs: no tracing of the installer's own calls, so its
# file work runs at full speed. From them: the span of each process and thread the
# installer starts (the reporter, the worker, the event command), and who had the two
# CPUs during the extraction.

_PERF_LINE = re.compile(r"^\s*(.*?)\s+(-?\d+)/(-?\d+)\s+\[(\d+)\]\s+([\d.]+):\s+sched:(\w+):\s+(.*)$")
_SWITCH = re.compile(r"prev_comm=(.*?) prev_pid=(\d+) .*?==> next_comm=(.*?) next_pid=(\d+)")
_FORK = re.compile(r"comm=(.*?) pid=(\d+) child_comm=(.*?) child_pid=(\d+)")
_EXIT = re.compile(r"comm=(.*?) pid=(\d+) .*group_dead=(\w+)")


class Timeline:
    """The scheduler's events of one perf recording (times: time.monotonic())."""

    def __init__(self, path):
        text = subprocess.run(["perf", "script", "-i", path, "-F",
                               "comm,pid,tid,cpu,time,event,trace"], capture_output=True,
                              text=True).stdout
        self.tgid, self.comm = {}, {}
        self.forks, self.exits = [], {}    # (t, parent tid, child tid); tid -> (t, group_dead)
        self.switches = []                 # (t, cpu, prev tid, next tid)
        for line in text.splitlines():
            m = _PERF_LINE.match(line)
            if not m:
                continue
            pid, tid, cpu, t, event, rest = (int(m.group(2)), int(m.group(3)), int(m.group(4)),
                                             float(m.group(5)), m.group(6), m.group(7))
            if tid > 0:
                self.tgid[tid] = pid
            if event == "sched_switch":
                s = _SWITCH.search(rest)
                if s:
                    prev, nxt = int(s.group(2)), int(s.group(4))
                    self.comm[prev], self.comm[nxt] = s.group(1), s.group(3)
                    self.switches.append((t, cpu, prev, nxt))
            elif event == "sched_process_fork":
                f = _FORK.search(rest)
                if f:
                    self.forks.append((t, int(f.group(2)), int(f.group(4))))
            elif event == "sched_process_exit":
                e = _EXIT.search(rest)
                if e:
                    self.exits[int(e.group(2))] = (t, e.group(3) == "true")
                    self.comm[int(e.group(2))] = e.group(1)

    def descendants(self, root):
        """{tgid: (fork time, parent tgid)} of the processes root started, directly or
        not (Wine starts a program through an intermediate process that forks it)."""
        out, procs = {}, {root}
        for t, parent, child in sorted(self.forks):
            ptg = self.tgid.get(parent, parent)
            ctg = self.tgid.get(child, child)
            if ptg in procs and ctg != ptg and ctg not in procs:
                procs.add(ctg)
                out[ctg] = (t, ptg)
        return out

    def threads(self, tgid):
        """{tid: (created or None, ended or None)} of one process."""
        born = {child: t for t, _, child in self.forks}
        return {tid: (born.get(tid), self.exits.get(tid, (None,))[0])
                for tid, g in self.tgid.items() if g == tgid}

    def cpu(self, a, b):
        """{tid: seconds on a CPU within [a, b]} (tid 0: idle)."""
        out, running = {}, {}
        for t, cpu, prev, nxt in self.switches:
            start = running.get(cpu)
            if start is not None:
                lo, hi = max(start, a), min(t, b)
                if hi > lo:
                    out[prev] = out.get(prev, 0.0) + hi - lo
            running[cpu] = t
        return out


def perf_run(p, c, entries, tag):
    """One run of c under `perf record` of the scheduler's events (untimed reset as
    in timed_run). Returns (timeline, mono spawn, mono exit, mono born, mono last)."""
    forget_install(p, c)
    data = os.path.join(LOGS, f"perf-{tag}.data")
    env = dict(p.env)
    env.update(c.env)
    offset = time.time() - time.monotonic()
    t_spawn = time.monotonic()
    rc = subprocess.run(["perf", "record", "-q", "-k", "mono", "-a", "-o", data, "-e",
                         "sched:sched_switch,sched:sched_process_fork,sched:sched_process_exit",
                         "--", "wine", c.exe] + c.args, env=env, stdout=p._log,
                        stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL).returncode
    t_exit = time.monotonic()
    target = p.unix(c.target)
    problem = verify(target, entries)
    if problem:
        raise RuntimeError(f"{c.label} under perf: exit {rc}, {problem}")
    files = [os.path.join(target, *rel.split("/")) for rel, _, _ in entries]
    born = first_birth(files) - offset
    last = max(os.stat(f).st_ctime for f in files) - offset
    return Timeline(data), t_spawn, t_exit, born, last


def main_process(tl, image):
    """The tgid whose comm is the program's image name (Wine names its processes so)."""
    name = image.rsplit("\\", 1)[-1][:15].lower()
    found = [tid for tid, comm in tl.comm.items() if comm.lower() == name and tl.tgid.get(tid) == tid]
    if not found:
        raise RuntimeError(f"no process named {name} in the perf recording")
    return found[0]


def who_ran(tl, main, worker, prefix_pids, a, b):
    """CPU seconds within [a, b], by who had the CPU."""
    kinds = {"extracting thread": 0.0, "installer's other threads": 0.0, "wineserver": 0.0,
             "the prefix's other processes": 0.0, "other processes of the machine": 0.0,
             "idle": 0.0}
    mine = set(tl.descendants(main)) | {main}
    for tid, secs in tl.cpu(a, b).items():
        g = tl.tgid.get(tid, tid)
        comm = tl.comm.get(tid, "")
        if tid == 0:
            kinds["idle"] += secs
        elif tid == worker:
            kinds["extracting thread"] += secs
        elif g == main:
            kinds["installer's other threads"] += secs
        elif g in prefix_pids and comm.startswith("wineserver"):
            kinds["wineserver"] += secs
        elif g in mine or g in prefix_pids:
            kinds["the prefix's other processes"] += secs
        else:
            kinds["other processes of the machine"] += secs
    return kinds


def extracting_thread(tl, main, a, b):
    """The thread of main that ran most within [a, b]."""
    cpu = tl.cpu(a, b)
    mine = [(secs, tid) for tid, secs in cpu.items() if tl.tgid.get(tid) == main]
    return max(mine)[1] if mine else None


def anatomy(p, dv, floor, entries, runs):
    """Silent runs of the installer and of the idle floor under perf, interleaved (one
    warm-up each): per run the extraction and who had the CPUs meanwhile; for the
    installer also the span of each wait."""
    prefix_pids = {pid for pid, _ in pids_of_prefix(p.path)}
    out = {"dv": [], "floor-idle": []}
    for i in range(runs + 1):
        for c in (dv, floor):
            tl, t_spawn, t_exit, born, last = perf_run(p, c, entries, f"{c.key}-{i}")
            if i == 0:
                continue
            main = main_process(tl, c.exe)
            worker = extracting_thread(tl, main, born, last)
            # Spawn and exit as the scheduler saw them (perf's own start and end excluded).
            t_spawn = min(t for t, _, prev, nxt in tl.switches if main in (prev, nxt))
            t_exit = tl.exits.get(main, (t_exit,))[0]
            r = {"wall": t_exit - t_spawn, "before": born - t_spawn, "extraction": last - born,
                 "after": t_exit - last,
                 "cpu": who_ran(tl, main, worker, prefix_pids, born, last)}
            if c is dv:
                r.update(waits_of(tl, main, worker, t_spawn, t_exit, born, last))
            out[c.key].append(r)
            log(f"  perf {c.key} run {i}: extraction {r['extraction']:.3f} "
                + " ".join(f"{k.split()[0]} {v:.3f}" for k, v in r["cpu"].items()))
    return out


def waits_of(tl, main, worker, t_spawn, t_exit, born, last):
    """The spans of one silent run of the installer between its waits."""
    kids = tl.descendants(main)

    def span(pattern):
        """From the installer's fork on the way to the program to the program's exit."""
        found = [g for g in kids if re.match(pattern, tl.comm.get(g, ""), re.IGNORECASE)]
        if not found:
            return None
        starts = []
        for g in found:
            while kids[g][1] != main and kids[g][1] in kids:
                g = kids[g][1]
            starts.append(kids[g][0])
        return min(starts), max(tl.exits.get(g, (t_exit,))[0] for g in found)

    reporter, event = span(r"^ver.*\.tmp$"), span(r"^eventpost\.exe$")
    thr = tl.threads(main).get(worker, (None, None))
    main_end = tl.exits.get(main, (t_exit,))[0]
    w0, w1 = thr
    # After the event command: the shell links start the desktop process (explorer.exe,
    # under Wine the first window-owning call of a process without one), and every
    # link saved starts winemenubuilder (disabled: "wine64" that ends at once).
    def first_fork(pattern, after):
        found = sorted(t for g, (t, _) in kids.items()
                       if t >= after and re.match(pattern, tl.comm.get(g, ""), re.IGNORECASE))
        return found[0] if found else None
    ev_end = event[1] if event else last
    desktop = first_fork(r"^explorer\.exe$", ev_end)
    first_link = first_fork(r"^wine64$", desktop or ev_end)
    r = {"reporter": reporter and reporter[1] - reporter[0],
         "worker_run": w0 and w1 and w1 - w0,
         "polls": w0 and main_end - w0,
         "event_to_desktop": desktop and desktop - ev_end,
         "desktop_to_first_link": desktop and first_link and first_link - desktop,
         "first_link_to_worker_end": first_link and w1 and w1 - first_link,
         "event": event and event[1] - event[0],
         "start_to_reporter": reporter and reporter[0] - t_spawn,
         "reporter_to_worker": reporter and w0 and w0 - reporter[1],
         "worker_to_extraction": w0 and born - w0,
         "extraction_to_event": event and event[0] - last,
         "event_to_worker_end": event and w1 and w1 - event[1],
         "poll": w1 and main_end - w1,
         "exit": t_exit - main_end,
         "wall": t_exit - t_spawn, "extraction": last - born,
         "processes": sorted({tl.comm.get(g, "?") for g in kids}),
         "during_extraction": sorted({tl.comm.get(g, "?") for g, (t0, _) in kids.items()
                                      if t0 < last and tl.exits.get(g, (t_exit,))[0] > born})}
    return r


def anatomy_summary(runs):
    """runs: {"dv": [...], "floor-idle": [...]} of anatomy()."""
    dv = runs["dv"]
    keys = ["wall", "before", "extraction", "after", "reporter", "event", "poll", "exit",
            "start_to_reporter", "reporter_to_worker", "worker_to_extraction",
            "extraction_to_event", "event_to_worker_end", "worker_run", "polls",
            "event_to_desktop", "desktop_to_first_link", "first_link_to_worker_end"]
    m = {k: statistics.median([r[k] for r in dv if r.get(k) is not None])
         for k in keys if any(r.get(k) is not None for r in dv)}
    # The fixed waits: the reporter and the event command as long as they ran (each
    # bounded), the worker's 1000 ms sleep and its 200 ms after uninstall.dat.
    m["fixed_waits"] = (m.get("reporter", 0) + SLEEP_BEFORE_EXTRACTION + m.get("event", 0) +
                        UNINSTALL_DAT_WAIT)
    # The main thread waits for the reporter, then for the worker's end: on its
    # thread handle, so it returns as the worker ends ("poll", near zero).
    m["waits"] = m["fixed_waits"] + m.get("poll", 0)
    m["main_waits"] = m.get("reporter", 0) + m.get("polls", 0)
    m["during_extraction"] = sorted({n for r in dv for n in r["during_extraction"]})
    m["runs"] = len(dv)
    m["cpu"] = {}
    for key, rs in runs.items():
        kinds = rs[0]["cpu"].keys()
        m["cpu"][key] = {"extraction": statistics.median([r["extraction"] for r in rs])}
        m["cpu"][key].update({k: statistics.median([r["cpu"][k] for r in rs]) for k in kinds})
    return m
