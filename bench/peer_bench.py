#!/usr/bin/python3
"""The installer against the installers a user would pick instead, in one run.

  /usr/bin/python3 bench/peer_bench.py [--runs 7] [--parts silent,small,source,anatomy,wizard]

Builds (incrementally, all under build/bench/, never build/x86_64 or build/i686):
  1x     the demo payload (141 files, 55 MB)             scripts/build
  5x     the demo payload five times (705 files, 277 MB) scripts/build --payload
  small  5000 files of 4 KB in 50 folders               scripts/build --payload
and for each the peers of ../shared/peers/ (build-peers.sh): NSIS stored, NSIS zlib,
MSI, and the raw-write floor (file alignment 0x1000), run once idling 1000 ms before
writing (RAW_IDLE_MS=1000, as the installer sleeps before extracting) and once not.

Parts:
  silent   silent installs of 1x and 5x by every contender, interleaved, one warm-up
           each: whole-process time, phases (target directory born .. last payload
           file's ctime .. exit; ctime, because NSIS and MSI put back the files'
           original mtimes but not their ctimes), peak RssAnon / RssFile / VmHWM of
           the installing process (/proc, every 10 ms), CPU time.
  small    the many-small-files payload: the installer against both floors.
  anatomy  the installer and the idle floor at 1x under `perf record` of the scheduler's
           events (nothing of their own calls traced): the span of each wait, and who
           had the CPUs during the extraction.
  source   the 5x payload written by bench/write_source.c in four ways (straight from
           the mapped resource as the installer does, the same after its pages were
           touched, through a 1 MB buffer filled by memcpy or by ReadFile): what the
           source of a write costs, apart from everything else an installer does.
  wizard   the interactive installer under a private Xvfb: time from process start to
           the first painted welcome page; CPU over 10 s idle on the welcome page and
           on the custom page, and over the progress page of one quick install.
Results: bench/results/peers.md, peers.json, peers.png (and the logs in build/bench/).
Not a test: ./scripts/test never runs it.
"""

import argparse
import datetime
import hashlib
import json
import os
import re
import shutil
import statistics
import subprocess
import sys
import threading
import time

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), ".."))
sys.path.insert(0, os.path.join(ROOT, "tests", "e2e"))
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import winerig  # noqa: E402

BENCH = os.path.join(ROOT, "build", "bench")
PEERS = os.path.normpath(os.environ.get("PEERS_DIR", os.path.join(ROOT, "..", "shared", "peers")))
LOGS = os.path.join(BENCH, "logs")
TICK = os.sysconf("SC_CLK_TCK")

# Fixed waits of a silent run, in seconds (the worker's sleep before extraction and
# its wait after uninstall.dat; the bounded ones are measured by the anatomy part).
SLEEP_BEFORE_EXTRACTION = 1.0
UNINSTALL_DAT_WAIT = 0.2


def log(msg):
    print(msg, flush=True)


def run_logged(cmd, logname, env=None, cwd=ROOT):
    os.makedirs(LOGS, exist_ok=True)
    path = os.path.join(LOGS, logname)
    t0 = time.monotonic()
    with open(path, "w") as f:
        rc = subprocess.run(cmd, env=env, cwd=cwd, stdout=f, stderr=subprocess.STDOUT,
                            stdin=subprocess.DEVNULL).returncode
    if rc != 0:
        with open(path, errors="replace") as f:
            tail = f.read()[-3000:]
        raise RuntimeError(f"{' '.join(cmd)} failed ({rc}), log {path}:\n{tail}")
    return time.monotonic() - t0


LOAD = []  # the 1-minute load average before every timed run


def ensure_packages():
    """The Debian packages the benchmark needs beyond scripts/deps: the peers'
    builders, perf, matplotlib. Installed when missing (as scripts/deps does)."""
    want = ["nsis", "wixl", "python3-matplotlib", "linux-perf", "xdotool"]
    missing = [p for p in want if subprocess.run(
        ["dpkg-query", "-W", "-f=${Status}", p], capture_output=True,
        text=True).stdout.find("install ok installed") < 0]
    if missing:
        log(f"installing {' '.join(missing)}")
        sudo = [] if os.geteuid() == 0 else ["sudo"]
        env = dict(os.environ, DEBIAN_FRONTEND="noninteractive")
        subprocess.run(sudo + ["apt-get", "update", "-qq"], env=env)
        subprocess.run(sudo + ["apt-get", "install", "-y", "-qq", "--no-install-recommends"]
                       + missing, env=env, check=True, stdout=subprocess.DEVNULL)


# --- payloads and builds -------------------------------------------------------------

def tree_stamp(build):
    with open(os.path.join(build, "payload.sha256"), "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()


def write_if_stale(folder, stamp, make):
    """Makes folder with make(folder) unless it was made from the same stamp."""
    mark = folder + ".stamp"
    if os.path.isdir(folder) and os.path.exists(mark) and open(mark).read() == stamp:
        return
    if os.path.exists(folder):
        shutil.rmtree(folder)
    tmp = folder + ".tmp"
    if os.path.exists(tmp):
        shutil.rmtree(tmp)
    os.makedirs(tmp)
    make(tmp)
    os.rename(tmp, folder)
    with open(mark, "w") as f:
        f.write(stamp)


def copy_name(rel, k):
    """config/app.json -> config/app~2.json (the K-th copy of a payload file)."""
    folder, _, name = rel.rpartition("/")
    stem, dot, ext = name.rpartition(".")
    new = f"{stem}~{k}.{ext}" if dot and stem else f"{name}~{k}"
    return f"{folder}/{new}" if folder else new


def make_5x(build1x):
    """The demo payload and four copies of each file, every byte of copy K shifted by
    K (mod 256): distinct files (NSIS stores identical files once) that compress like
    the originals. Order: the release's order, then each copy round in that order."""
    with open(os.path.join(build1x, "payload.list"), encoding="utf-8") as f:
        names = [l.rstrip("\n") for l in f if l.strip()]
    src = os.path.join(build1x, "payload")

    folder = os.path.join(BENCH, "payload-5x")
    order_file = folder + ".order"

    def make(out):
        order = []
        for k in range(5):
            table = bytes((b + k) % 256 for b in range(256))
            for rel in names:
                new = rel if k == 0 else copy_name(rel, k)
                with open(os.path.join(src, *rel.split("/")), "rb") as f:
                    data = f.read()
                dest = os.path.join(out, *new.split("/"))
                os.makedirs(os.path.dirname(dest), exist_ok=True)
                with open(dest, "wb") as f:
                    f.write(data.translate(table))
                order.append(new)
        with open(order_file, "w", encoding="utf-8") as f:
            f.write("\n".join(order) + "\n")

    write_if_stale(folder, tree_stamp(build1x), make)
    return folder, order_file


SMALL_FOLDERS, SMALL_PER_FOLDER, SMALL_SIZE = 50, 100, 4096


def make_small():
    """5000 files of 4 KB (incompressible), 100 in each of 50 folders."""
    def make(out):
        for d in range(SMALL_FOLDERS):
            folder = os.path.join(out, "data", f"d{d:02d}")
            os.makedirs(folder)
            for i in range(SMALL_PER_FOLDER):
                name = f"data/d{d:02d}/f{i:03d}.bin"
                with open(os.path.join(folder, f"f{i:03d}.bin"), "wb") as f:
                    f.write(hashlib.shake_256(name.encode()).digest(SMALL_SIZE))

    folder = os.path.join(BENCH, "payload-small")
    write_if_stale(folder, f"v1 {SMALL_FOLDERS} {SMALL_PER_FOLDER} {SMALL_SIZE}", make)
    return folder


def build_installer(name, payload=None, order=None):
    """build/bench/<name>/x86_64 through scripts/build (the tests' own program set,
    no unit tests)."""
    env = dict(os.environ, BUILD_DIR=f"build/bench/{name}", DIST_DIR=f"build/bench/{name}/dist",
               ARCHS="x86_64", TESTS="OFF")
    cmd = [os.path.join(ROOT, "scripts", "build")]
    if payload:
        cmd += ["--payload", payload]
    if order:
        cmd += ["--payload-order", order]
    took = run_logged(cmd, f"build-{name}.log", env)
    log(f"build {name}: {took:.0f} s")
    return os.path.join(BENCH, name, "x86_64")


def build_peers(name, build, peers):
    """The peers of build's payload tree, through ../shared/peers/build-peers.sh."""
    out = os.path.join(BENCH, name, "peers")
    stamp = tree_stamp(build) + " " + peers
    mark = os.path.join(out, ".stamp")
    if os.path.exists(mark) and open(mark).read() == stamp:
        return out
    took = run_logged([os.path.join(PEERS, "build-peers.sh"), os.path.join(build, "payload"), out],
                      f"peers-{name}.log", dict(os.environ, PEERS=peers))
    with open(mark, "w") as f:
        f.write(stamp)
    log(f"peers {name} ({peers}): {took:.0f} s")
    return out


def payload_entries(build):
    """[(relative path, size, sha256)] of the build's payload, in resource order."""
    sums = {}
    with open(os.path.join(build, "payload.sha256"), encoding="utf-8") as f:
        for line in f:
            sha, rel = line.rstrip("\n").split("  ", 1)
            sums[rel] = sha
    with open(os.path.join(build, "payload.list"), encoding="utf-8") as f:
        names = [l.rstrip("\n") for l in f if l.strip()]
    return [(n, os.path.getsize(os.path.join(build, "payload", *n.split("/"))), sums[n])
            for n in names]


# --- /proc ----------------------------------------------------------------------------

def proc_status(pid):
    """{field: kB} of /proc/pid/status memory lines, or None once the process is gone."""
    try:
        with open(f"/proc/{pid}/status") as f:
            text = f.read()
    except OSError:
        return None
    out = {}
    for line in text.splitlines():
        k, _, v = line.partition(":")
        if k in ("VmRSS", "RssAnon", "RssFile", "RssShmem", "VmHWM"):
            out[k] = int(v.split()[0])
        elif k == "State" and v.split()[0] == "Z":
            return None
    return out


def cpu_seconds(path):
    """utime + stime of /proc/<pid>/stat or /proc/<pid>/task/<tid>/stat, in seconds."""
    try:
        with open(path) as f:
            fields = f.read().rsplit(")", 1)[1].split()
    except (OSError, IndexError):
        return None
    return (int(fields[11]) + int(fields[12])) / TICK


def threads_cpu(pid):
    out = {}
    try:
        tids = os.listdir(f"/proc/{pid}/task")
    except OSError:
        return out
    for t in tids:
        v = cpu_seconds(f"/proc/{pid}/task/{t}/stat")
        if v is not None:
            out[int(t)] = v
    return out


def pids_of_prefix(prefix, names=None):
    """Processes whose environment names this WINEPREFIX (optionally by image name)."""
    needle = f"WINEPREFIX={prefix}".encode()
    out = []
    for e in os.listdir("/proc"):
        if not e.isdigit():
            continue
        try:
            with open(f"/proc/{e}/environ", "rb") as f:
                if needle not in f.read().split(b"\0"):
                    continue
            with open(f"/proc/{e}/cmdline", "rb") as f:
                argv0 = f.read().split(b"\0")[0].decode("utf-8", "replace")
        except OSError:
            continue
        base = argv0.replace("\\", "/").rsplit("/", 1)[-1].lower()
        if names is None or base in names:
            out.append((int(e), base))
    return out


class MemorySampler(threading.Thread):
    """Peak RssAnon, RssFile and VmHWM of one process, every `interval` seconds."""

    def __init__(self, pid, interval=0.01):
        super().__init__(daemon=True)
        self.pid, self.interval = pid, interval
        self.peak = {"RssAnon": 0, "RssFile": 0, "VmHWM": 0, "VmRSS": 0}
        self.stop_event = threading.Event()

    def run(self):
        while not self.stop_event.is_set():
            s = proc_status(self.pid)
            if s:
                for k in self.peak:
                    self.peak[k] = max(self.peak[k], s.get(k, 0))
            self.stop_event.wait(self.interval)

    def stop(self):
        self.stop_event.set()
        self.join()


def stat_birth(path):
    out = subprocess.run(["stat", "-c", "%.9W", path], capture_output=True, text=True, check=True)
    return float(out.stdout.strip())


# --- contenders ------------------------------------------------------------------------

UNINSTALL_KEY = r"SOFTWARE\Microsoft\Windows\CurrentVersion\Uninstall"
DISPLAY_NAME = "云梭国际版"


class Contender:
    def __init__(self, key, label, exe, args, target, env=None, kind="exe", product_code=None):
        self.key, self.label, self.exe, self.args = key, label, exe, args
        self.target, self.env, self.kind, self.product_code = target, env or {}, kind, product_code
        self.runs = []


def link_into(p, host_file, win_dir):
    """A hard link (or copy) of host_file in the prefix; its C: path."""
    dest_dir = p.unix(win_dir)
    os.makedirs(dest_dir, exist_ok=True)
    dest = os.path.join(dest_dir, os.path.basename(host_file))
    if os.path.exists(dest):
        os.remove(dest)
    try:
        os.link(host_file, dest)
    except OSError:
        shutil.copyfile(host_file, dest)
    os.chmod(dest, 0o755)
    same_cache_state(dest)
    return win_dir + "\\" + os.path.basename(host_file)


def same_cache_state(path):
    """The file's pages dropped from the page cache and read back once. How a
    file's pages came into the cache (written by the linker, by NSIS's compiler, or
    read from disk) changes how fast a process that maps it runs (5x: the installer
    0.77 s against the idle floor's 1.05 s as built, 0.85 s against 0.91 s after
    this); every contender starts from the same state."""
    subprocess.run(["sync", path], check=False)
    fd = os.open(path, os.O_RDONLY)
    try:
        os.posix_fadvise(fd, 0, 0, os.POSIX_FADV_DONTNEED)
        while os.read(fd, 1 << 20):
            pass
    finally:
        os.close(fd)


def contenders_for(p, size, build, peers_dir, with_peers=True):
    """The installer, both floors and (with_peers) NSIS stored, NSIS zlib and MSI, each
    run from a C: folder of the prefix and installing into C:\\bench\\<size>-<key>."""
    bin_dir = rf"C:\benchbin\{size}"
    t = lambda key: rf"C:\bench\{size}-{key}"
    installer = link_into(p, os.path.join(build, "DVInstall64.exe"), bin_dir)
    floor = link_into(p, os.path.join(peers_dir, "raw-fa4k.exe"), bin_dir)
    out = [
        Contender("dv", "DVInstall64 /s", installer, ["/s", "x", t("dv"), "0"], t("dv"), kind="dv"),
        Contender("floor-idle", "raw-write floor, idle 1000 ms", floor, ["/S", "/D=" + t("floor-idle")],
                  t("floor-idle"), env={"RAW_IDLE_MS": "1000"}),
        Contender("floor", "raw-write floor", floor, ["/S", "/D=" + t("floor")], t("floor")),
    ]
    if with_peers:
        for key, label in (("nsis-store", "NSIS stored"), ("nsis-zlib", "NSIS zlib")):
            exe = link_into(p, os.path.join(peers_dir, key + ".exe"), bin_dir)
            out.append(Contender(key, label, exe, ["/S", "/D=" + t(key)], t(key)))
        msi = link_into(p, os.path.join(peers_dir, "peer.msi"), bin_dir)
        with open(os.path.join(peers_dir, "msi.product-code")) as f:
            code = f.read().strip()
        out.append(Contender("msi", "MSI (msiexec /qn)", r"C:\windows\system32\msiexec.exe",
                             ["/i", msi, "/qn", "INSTALLDIR=" + t("msi")], t("msi"), kind="msi",
                             product_code=code))
    return out


def forget_install(p, c):
    """Untimed, before every run: the contender's earlier install is gone, so every run
    is a first install (the installer's registration would make the next run a
    reinstall with another event command and the removal list)."""
    if c.kind == "msi":
        p.wine(r"C:\windows\system32\msiexec.exe",
               ["/x", c.product_code, "/qn", "INSTALLDIR=" + c.target], timeout=300)
    elif c.kind == "dv":
        keys = [rf"HKEY_LOCAL_MACHINE\{v}{UNINSTALL_KEY[len('SOFTWARE'):]}\{DISPLAY_NAME}"
                for v in ("SOFTWARE", r"SOFTWARE\Wow6432Node")]
        keys += [rf"HKEY_LOCAL_MACHINE\{v}\velmo" for v in ("SOFTWARE", r"SOFTWARE\Wow6432Node")]
        reg = os.path.join(p.path, "drive_c", "forget.reg")
        with open(reg, "wb") as f:
            f.write(winerig.reg_file("Windows Registry Editor Version 5.00\n\n" +
                                     "".join(f"[-{k}]\n\n" for k in keys)))
        p.host_changed(reg)
        p.wine("regedit", ["/S", r"C:\forget.reg"])
    target = p.unix(c.target)
    if os.path.lexists(target):
        winerig.remove_tree(target)
    parent = os.path.dirname(target)
    if not os.path.isdir(parent):
        os.makedirs(parent)
        p.host_changed(parent)
    os.sync()
    time.sleep(0.3)


def verify(target, entries):
    for rel, size, sha in entries:
        f = os.path.join(target, *rel.split("/"))
        if not os.path.isfile(f) or os.path.getsize(f) != size:
            return f"{rel} missing or of the wrong size"
        h = hashlib.sha256()
        with open(f, "rb") as fh:
            while chunk := fh.read(1 << 20):
                h.update(chunk)
        if h.hexdigest() != sha:
            return f"{rel}: wrong bytes"
    return None


def timed_run(p, c, entries, prefix_env):
    forget_install(p, c)
    LOAD.append(os.getloadavg()[0])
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
    born = stat_birth(target)
    last = max(os.stat(os.path.join(target, *rel.split("/"))).st_ctime for rel, _, _ in entries)
    return {"rc": proc.returncode, "wall": t_exit - t_spawn, "before": born - t_spawn,
            "extraction": last - born, "after": t_exit - last,
            "cpu": usage.ru_utime + usage.ru_stime, "rss_anon_kb": mem.peak["RssAnon"],
            "rss_file_kb": mem.peak["RssFile"], "hwm_kb": mem.peak["VmHWM"]}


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
    born = stat_birth(target) - offset
    last = max(os.stat(os.path.join(target, *rel.split("/"))).st_ctime
               for rel, _, _ in entries) - offset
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


# --- the wizard ----------------------------------------------------------------------

def process_cpu(pid):
    return cpu_seconds(f"/proc/{pid}/stat")


def cpu_of(pids):
    return {name: process_cpu(pid) for name, pid in pids.items()}


def helper_pids(p, display):
    """The processes that work for the installer's windows: the prefix's wineserver,
    its desktop process (explorer.exe) and the X server."""
    out = {}
    for pid, name in pids_of_prefix(p.path):
        if name.startswith("wineserver"):
            out["wineserver"] = pid
        elif name == "explorer.exe":
            out["explorer.exe"] = pid
    if display.proc:
        out["Xvfb"] = display.proc.pid
    return out


def measure_idle(pid, helpers, seconds):
    """CPU shares of one core over `seconds`: the installer (all threads, and its
    busiest thread) and each helper process."""
    before, t0 = cpu_of(dict(helpers, installer=pid)), time.monotonic()
    threads0 = threads_cpu(pid)
    time.sleep(seconds)
    after, took = cpu_of(dict(helpers, installer=pid)), time.monotonic() - t0
    threads1 = threads_cpu(pid)
    share = {k: (after[k] - before[k]) / took for k in before
             if before[k] is not None and after[k] is not None}
    busiest = max(((threads1[t] - threads0.get(t, 0)) / took for t in threads1), default=0)
    share["busiest thread"] = busiest
    share["seconds"] = took
    return share


IDLE_POINT = (450, 100)  # a point of both pages' background, away from every control


def idle_by_cursor(pid, helpers, win, seconds, wz, places):
    """measure_idle with the cursor outside the window or resting at a window point
    (moved there, then left alone for 1.5 s: a button has shown its hover look)."""
    out = {}
    for name, point in places.items():
        if point is None:
            wz.xdotool("mousemove", "1", "1")
        else:
            wz.xdotool("mousemove", str(win["rect"][0] + point[0]), str(win["rect"][1] + point[1]))
        time.sleep(1.5)
        out[name] = measure_idle(pid, helpers, seconds)
        log(f"  idle, {name}: installer {out[name]['installer'] * 100:.2f} %, wineserver "
            f"{out[name].get('wineserver', 0) * 100:.2f} %")
    return out


class Screen:
    def __init__(self):
        import xscreen
        self.s = xscreen.Screen()

    def windows(self, size):
        return [w for w in self.s.windows() if (w[3], w[4]) == tuple(size)]

    def wait_settled(self, pred, size, timeout=60, quiet=1.0, step=0.01):
        """The first window of `size` that pred(window id) accepts, once its pixels
        stayed the same for `quiet` seconds: (id, rect, digest, t_mapped, t_painted,
        t_last_change)."""
        t0 = time.time()
        mapped = painted = changed = None
        digest = None
        while time.time() - t0 < timeout:
            ws = [w for w in self.windows(size) if pred(w[0])]
            now = time.time()
            if ws:
                wid, x, y, w, h = ws[-1]
                if mapped is None:
                    mapped = now
                d, colours = self.s.digest((x, y, w, h))
                if painted is None and colours >= 8:
                    painted = now
                if d != digest:
                    digest, changed = d, now
                elif painted is not None and now - changed >= quiet:
                    return wid, (x, y, w, h), digest, mapped, painted, changed
            time.sleep(step)
        raise RuntimeError(f"no settled window of size {size} within {timeout} s")


def wizard_part(build, paint_trials, idle_seconds):
    os.environ["DV_BUILD"] = build
    import wizard as wz
    result = {"paint": [], "welcome": None, "custom": None, "progress": None}
    with winerig.Display(private=True) as display:
        rig = winerig.Rig(BENCH, os.path.join(build, "tests", "probe.exe"), "wizard")
        p = rig.prefix("wizard")
        procs = []
        try:
            installer = link_into(p, os.path.join(build, "DVInstall64.exe"), r"C:\benchbin\1x")
            uiprobe = os.path.join(build, "tests", "uiprobe.exe")
            # The first window program of a prefix starts its desktop process: not timed.
            p.wine(uiprobe, [r"C:\warm.json"])
            scr = Screen()
            env = dict(p.env)

            def start():
                t = time.time()
                proc = subprocess.Popen(["wine", installer], env=env, stdout=p._log,
                                        stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL)
                procs.append(proc)
                return t, proc

            for i in range(paint_trials + 1):
                t_spawn, proc = start()
                wid, rect, digest, mapped, painted, settled = scr.wait_settled(
                    lambda _: True, wz.PAGE_SIZE)
                if i > 0:  # the first one warms the prefix up
                    result["paint"].append({"mapped": mapped - t_spawn, "painted": painted - t_spawn,
                                            "settled": settled - t_spawn})
                    log(f"  wizard start {i}: mapped {mapped - t_spawn:.3f} painted "
                        f"{painted - t_spawn:.3f} settled {settled - t_spawn:.3f}")
                proc.kill()
                proc.wait()
                time.sleep(1.0)
            result["paint_anatomy"] = paint_anatomy(p, installer, scr, wz)
            log(f"  start-up under perf: {result['paint_anatomy']}")
            time.sleep(1.0)
            # The instance whose pages are measured.
            _, proc = start()
            wid, rect, *_ = scr.wait_settled(lambda _: True, wz.PAGE_SIZE)
            pid = proc.pid
            helpers = helper_pids(p, display)
            win = {"rect": [rect[0], rect[1], rect[0] + rect[2], rect[1] + rect[3]]}
            welcome_id = wid
            result["welcome"] = idle_by_cursor(pid, helpers, win, idle_seconds, wz, {
                "cursor outside the window": None, "cursor on the page": IDLE_POINT,
                "cursor resting on quick install": wz.WELCOME["quick"]})

            # The custom page: "change path".
            wz.Wizard.click(None, win, wz.WELCOME["background"], settle=0.1)
            wz.Wizard.click(None, win, wz.WELCOME["change_path"], settle=0.1)
            cid, crect, *_ = scr.wait_settled(lambda w: w != welcome_id, wz.PAGE_SIZE)
            cwin = {"rect": [crect[0], crect[1], crect[0] + crect[2], crect[1] + crect[3]]}
            result["custom"] = idle_by_cursor(pid, helpers, cwin, idle_seconds, wz, {
                "cursor outside the window": None, "cursor on the page": IDLE_POINT,
                "cursor resting on install": wz.CUSTOM["install"]})

            # Back to the welcome page, and a quick install from there (the progress
            # page then runs on the main thread); the cursor stays where it clicked.
            wz.Wizard.click(None, cwin, wz.CUSTOM["back"], settle=0.1)
            scr.wait_settled(lambda w: w == welcome_id, wz.PAGE_SIZE)
            wz.xdotool("mousemove", "1", "1")
            time.sleep(1.0)
            result["progress"] = progress_page(pid, helpers, scr, win, welcome_id, wz)
            log(f"  progress page, cursor where it clicked: {result['progress']}")
            proc.wait(120)
            time.sleep(2.0)  # the client the finish window started ends
            p.close()

            # Once more in a fresh prefix, the cursor taken off the window after the
            # click: the page's own cost.
            p = rig.prefix("wizard-away")
            installer = link_into(p, os.path.join(build, "DVInstall64.exe"), r"C:\benchbin\1x")
            p.wine(uiprobe, [r"C:\warm.json"])
            env = dict(p.env)
            _, proc = start()
            wid, rect, *_ = scr.wait_settled(lambda _: True, wz.PAGE_SIZE)
            win = {"rect": [rect[0], rect[1], rect[0] + rect[2], rect[1] + rect[3]]}
            wz.xdotool("mousemove", "1", "1")
            time.sleep(1.0)
            result["progress_away"] = progress_page(proc.pid, helper_pids(p, display), scr, win,
                                                    wid, wz, away=True)
            log(f"  progress page, cursor away: {result['progress_away']}")
            proc.wait(120)
            time.sleep(2.0)
        finally:
            for proc in procs:
                if proc.poll() is None:
                    proc.kill()
                    proc.wait()
            p.close()
    return result


def paint_anatomy(p, installer, scr, wz):
    """One more start of the wizard, under perf: the spans from process start to the
    first painted welcome page (the "startinstall" reporter's wait among them) and the
    installer's CPU time until then. A welcome page is already on the screen; this
    start's window is told apart by its X window id."""
    before = {w[0] for w in scr.windows(wz.PAGE_SIZE)}
    data = os.path.join(LOGS, "perf-wizard-start.data")
    offset = time.time() - time.monotonic()
    perf = subprocess.Popen(["perf", "record", "-q", "-k", "mono", "-a", "-o", data, "-e",
                             "sched:sched_switch,sched:sched_process_fork,sched:sched_process_exit",
                             "--", "wine", installer], env=dict(p.env), stdout=p._log,
                            stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL)
    try:
        _, _, _, mapped, painted, settled = scr.wait_settled(lambda w: w not in before,
                                                             wz.PAGE_SIZE)
    finally:
        children = []
        for t in os.listdir(f"/proc/{perf.pid}/task"):
            with open(f"/proc/{perf.pid}/task/{t}/children") as f:
                children += [int(x) for x in f.read().split()]
        for c in children:
            os.kill(c, 9)
        perf.wait(60)
    tl = Timeline(data)
    main = main_process(tl, installer)
    t0 = min(t for t, _, prev, nxt in tl.switches if main in (prev, nxt))
    kids = tl.descendants(main)
    rep = [g for g in kids if re.match(r"^ver.*\.tmp$", tl.comm.get(g, ""), re.IGNORECASE)]
    painted -= offset
    out = {"painted": painted - t0, "mapped": mapped - offset - t0}
    if rep:
        g = rep[0]
        start = kids[g][0]
        while kids[g][1] != main and kids[g][1] in kids:
            g = kids[g][1]
            start = kids[g][0]
        end = tl.exits.get(rep[0], (painted,))[0]
        out.update({"start_to_reporter": start - t0, "reporter": end - start,
                    "reporter_to_paint": painted - end})
    cpu = tl.cpu(t0, painted)
    out["installer_cpu"] = sum(v for tid, v in cpu.items() if tl.tgid.get(tid) == main)
    out["main_thread_cpu"] = cpu.get(main, 0.0)
    return out


def progress_page(pid, helpers, scr, win, welcome_id, wz, away=False):
    """CPU over the progress page of a quick install, sampled every 20 ms: over the
    whole page (its window on the screen .. the finish window's, fades and the
    finish window's start-up included) and over its steady animation (0.5 s after
    the page appeared .. 8 s, within the 304 ticks of 30 ms). away: the cursor leaves
    the window after the click."""
    threads0 = threads_cpu(pid)
    wz.Wizard.click(None, win, wz.WELCOME["quick"], settle=0.0)
    if away:
        wz.xdotool("mousemove", "1", "1")
    t_click = time.time()
    samples = []   # (time, {process: cpu}, {tid: cpu})
    page = None
    while time.time() - t_click < 120:
        now = time.time()
        sample = (now, cpu_of(dict(helpers, installer=pid)), threads_cpu(pid))
        if page is None:
            if [w for w in scr.windows(wz.PAGE_SIZE) if w[0] != welcome_id]:
                page = now
                samples.append(sample)
        else:
            samples.append(sample)
            if scr.windows(wz.FINISH_SIZE):
                break
        time.sleep(0.02)
    else:
        raise RuntimeError("no finish window after the quick install")
    last = {}
    for _, _, th in samples:
        last.update(th)
    new = [t for t in last if t not in threads0]
    worker = max(new, key=lambda t: last[t]) if new else None

    def share(a, b):
        (ta, pa, tha), (tb, pb, thb) = a, b
        took = tb - ta
        out = {k: (pb[k] - pa[k]) / took for k in pa if pa[k] is not None and pb.get(k) is not None}
        # The worker may have ended between samples: its last value counts.
        wb = max((th[worker] for t, _, th in samples if t <= tb and worker in th), default=0.0)
        out["worker"] = (wb - tha.get(worker, 0.0)) / took if worker else 0.0
        out["installer without the worker"] = out["installer"] - out["worker"]
        out["UI thread"] = (thb.get(pid, 0) - tha.get(pid, 0)) / took
        out["seconds"] = took
        return out

    def at(t):
        return min(samples, key=lambda s: abs(s[0] - t))

    result = share(samples[0], samples[-1])
    result["click to page"] = page - t_click
    end = min(page + 8.0, samples[-1][0] - 1.0)
    result["steady"] = share(at(page + 0.5), at(end))
    return result


# --- report ----------------------------------------------------------------------------

SIZES = {"1x": "demo payload", "5x": "demo payload x5", "small": "5000 files of 4 KB"}


def fmt(v, n=3):
    return "-" if v is None else f"{v:.{n}f}"


def cell(runs, key, n=3, scale=1.0):
    m, lo, hi = med(runs, key)
    return f"{m * scale:.{n}f} ({lo * scale:.{n}f}-{hi * scale:.{n}f})"


def silent_table(size, entries, cs):
    total = sum(s for _, s, _ in entries)
    idle = next(c for c in cs if c.key == "floor-idle")
    idle_x = med(idle.runs, "extraction")[0]
    lines = [f"### {size}: {SIZES[size]}, {len(entries)} files, {total / 1e6:.1f} MB", "",
             "| contender | wall s | before extraction s | extraction s | after extraction s "
             "| extraction / idle floor | CPU s | peak RssAnon MB | peak RssFile MB | peak RSS MB |",
             "|---|---|---|---|---|---|---|---|---|---|"]
    for c in cs:
        x = med(c.runs, "extraction")[0]
        lines.append(f"| {c.label} | {cell(c.runs, 'wall')} | {cell(c.runs, 'before')} | "
                     f"{cell(c.runs, 'extraction')} | {cell(c.runs, 'after')} | {x / idle_x:.2f} | "
                     f"{med(c.runs, 'cpu')[0]:.2f} | {max(r['rss_anon_kb'] for r in c.runs) / 1024:.1f} | "
                     f"{max(r['rss_file_kb'] for r in c.runs) / 1024:.1f} | "
                     f"{max(r['hwm_kb'] for r in c.runs) / 1024:.1f} |")
    return lines


def summary(c):
    if not c.runs:
        return None
    return {k: med(c.runs, k)[0] for k in ("wall", "before", "extraction", "after", "cpu")} | {
        "rss_anon_mb": max(r["rss_anon_kb"] for r in c.runs) / 1024,
        "rss_file_mb": max(r["rss_file_kb"] for r in c.runs) / 1024,
        "hwm_mb": max(r["hwm_kb"] for r in c.runs) / 1024}


def targets(data):
    """[(target, measured, met)] for what this run measured."""
    out = []
    s = data.get("silent", {})
    for size in ("1x", "5x", "small"):
        if size in s:
            dv, idle = s[size]["dv"], s[size]["floor-idle"]
            ratio = dv["extraction"] / idle["extraction"]
            out.append((f"extraction at most 1.1x the idle floor, {size}",
                        f"{ratio:.2f} ({dv['extraction']:.3f} s against {idle['extraction']:.3f} s)",
                        ratio <= 1.1))
    if "5x" in s and "nsis-store" in s["5x"]:
        dv, nsis = s["5x"]["dv"], s["5x"]["nsis-store"]
        f = nsis["extraction"] / dv["extraction"]
        out.append(("extraction at least 1.5x faster than NSIS stored, 5x",
                    f"{f:.2f}x ({dv['extraction']:.3f} s against {nsis['extraction']:.3f} s)",
                    f >= 1.5))
    a = data.get("anatomy")
    if a:
        waits = a["main_waits"]
        out.append(("whole silent run at most its waits + 0.3 s, 1x",
                    f"{a['wall']:.3f} s = the main thread's waits {waits:.3f} s (reporter, whole "
                    f"polls) + {a['wall'] - waits:.3f} s; the worker is done "
                    f"{a['poll_margin']:.3f} s before the second poll; counting every wait on "
                    f"its own: {a['waits']:.3f} s + {a['wall'] - a['waits']:.3f} s",
                    a["wall"] - waits <= 0.3))
    if "1x" in s and "5x" in s:
        g = s["5x"]["dv"]["rss_anon_mb"] - s["1x"]["dv"]["rss_anon_mb"]
        out.append(("private memory growth 1x to 5x under 5 MB",
                    f"{g:+.1f} MB ({s['1x']['dv']['rss_anon_mb']:.1f} to "
                    f"{s['5x']['dv']['rss_anon_mb']:.1f} MB RssAnon)", g < 5))
    w = data.get("wizard")
    if w:
        for page in ("welcome", "custom"):
            worst = max(w[page], key=lambda k: w[page][k]["installer"])
            v = w[page][worst]["installer"] * 100
            out.append((f"wizard idle on the {page} page under 1 % of a core",
                        f"{v:.2f} % at most ({worst})", v < 1))
        for key, place in (("progress", "cursor resting where it clicked"),
                           ("progress_away", "cursor off the window")):
            if key in w:
                d = w[key]["steady"]
                v = d["installer without the worker"] * 100
                out.append((f"progress page under 2 % of a core on top of the worker, {place}",
                            f"{v:.2f} % over the steady animation (UI thread "
                            f"{d['UI thread'] * 100:.2f} %; whole page "
                            f"{w[key]['installer without the worker'] * 100:.2f} %)", v < 2))
    return out


def anatomy_summary(runs):
    """runs: {"dv": [...], "floor-idle": [...]} of anatomy()."""
    dv = runs["dv"]
    keys = ["wall", "before", "extraction", "after", "reporter", "event", "poll", "exit",
            "start_to_reporter", "reporter_to_worker", "worker_to_extraction",
            "extraction_to_event", "event_to_worker_end", "worker_run", "polls",
            "event_to_desktop", "desktop_to_first_link", "first_link_to_worker_end"]
    m = {k: statistics.median([r[k] for r in dv if r.get(k) is not None])
         for k in keys if any(r.get(k) is not None for r in dv)}
    m["waits"] = (m.get("reporter", 0) + SLEEP_BEFORE_EXTRACTION + m.get("event", 0) +
                  UNINSTALL_DAT_WAIT + m.get("poll", 0))
    # The main thread's view: it waits for the reporter, then polls every 1000 ms
    # until the worker is done; the worker's whole run lies inside those polls.
    m["main_waits"] = m.get("reporter", 0) + m.get("polls", 0)
    m["poll_margin"] = statistics.median([r["polls"] - r["worker_run"] for r in dv
                                          if r.get("polls") and r.get("worker_run")])
    m["during_extraction"] = sorted({n for r in dv for n in r["during_extraction"]})
    m["runs"] = len(dv)
    m["cpu"] = {}
    for key, rs in runs.items():
        kinds = rs[0]["cpu"].keys()
        m["cpu"][key] = {"extraction": statistics.median([r["extraction"] for r in rs])}
        m["cpu"][key].update({k: statistics.median([r["cpu"][k] for r in rs]) for k in kinds})
    return m


def anatomy_table(a, labels):
    rows = [
        ("process start .. reporter started", a.get("start_to_reporter"), "work"),
        ("\"startinstall\" reporter (waited for, at most 1000 ms)", a.get("reporter"), "wait"),
        ("reporter ended .. worker started", a.get("reporter_to_worker"), "work"),
        ("worker started .. target directory (the 1000 ms sleep)", a.get("worker_to_extraction"),
         "wait"),
        ("extraction", a.get("extraction"), "work"),
        ("last payload file .. event command started", a.get("extraction_to_event"), "work"),
        ("event command (waited for, at most 3000 ms)", a.get("event"), "wait"),
        ("event command ended .. worker ended (uninstall.dat with its 200 ms wait, links, "
         "registration)", a.get("event_to_worker_end"), "200 ms wait + work"),
        ("worker ended .. main thread returned (the rest of the 1000 ms poll)", a.get("poll"), "wait"),
        ("main thread returned .. process gone", a.get("exit"), "work"),
    ]
    lines = [f"Median of {a['runs']} runs under `perf record` of the scheduler's events:", "",
             "| span | s | kind |", "|---|---|---|"]
    lines += [f"| {name} | {fmt(v)} | {kind} |" for name, v, kind in rows]
    lines += [f"| **whole run** | **{a['wall']:.3f}** | |", "",
              "Two ways to count the waits:", "",
              f"- the main thread's: it waits for the reporter ({fmt(a.get('reporter'))} s), "
              f"then polls every 1000 ms until the worker is done "
              f"({fmt(a.get('polls'))} s, whole polls; the worker's own run of "
              f"{fmt(a.get('worker_run'))} s lies inside them, {a['poll_margin']:.3f} s before "
              f"the poll that sees it done). Waits {a['main_waits']:.3f} s, the rest "
              f"{a['wall'] - a['main_waits']:.3f} s;",
              f"- every wait on its own: reporter {fmt(a.get('reporter'))} + sleep 1.000 + event "
              f"command {fmt(a.get('event'))} + uninstall.dat 0.200 + the last poll's remainder "
              f"{fmt(a.get('poll'))} = {a['waits']:.3f} s, the rest {a['wall'] - a['waits']:.3f} s.",
              "",
              "After the event command (worker): uninstall.dat with its 200 ms wait .. the "
              f"shell links start the desktop process explorer.exe {fmt(a.get('event_to_desktop'))} s; "
              f"desktop started .. first link saved {fmt(a.get('desktop_to_first_link'))} s; "
              f"first link saved .. worker ended (links, each starting winemenubuilder, "
              f"taskbar pins, registration) {fmt(a.get('first_link_to_worker_end'))} s.", ""]
    kinds = list(next(iter(a["cpu"].values())).keys())
    lines += ["Who had the two CPUs during the extraction (CPU seconds within the extraction "
              "window, medians):", "",
              "| contender | " + " | ".join(k for k in kinds) + " |",
              "|---|" + "---|" * len(kinds)]
    for key, v in a["cpu"].items():
        lines.append(f"| {labels.get(key, key)} | " + " | ".join(f"{v[k]:.3f}" for k in kinds) + " |")
    return lines


def wizard_table(w):
    paint = w["paint"]
    lines = ["| measurement | value |", "|---|---|"]
    for key, what in (("mapped", "process start .. welcome window on the screen"),
                      ("painted", "process start .. first painted welcome page"),
                      ("settled", "process start .. last change of the welcome page")):
        v = [x[key] for x in paint]
        lines.append(f"| {what} | {statistics.median(v):.3f} s ({min(v):.3f}-{max(v):.3f}, "
                     f"{len(v)} starts) |")
    a = w.get("paint_anatomy")
    if a:
        lines.append(f"| one start under perf: process start .. reporter started / the "
                     f"\"startinstall\" reporter (waited for, at most 1000 ms) / reporter ended "
                     f".. first paint | {fmt(a.get('start_to_reporter'))} s / "
                     f"{fmt(a.get('reporter'))} s / {fmt(a.get('reporter_to_paint'))} s; the "
                     f"installer's CPU until the first paint {a['installer_cpu']:.3f} s (main "
                     f"thread {a['main_thread_cpu']:.3f} s) |")

    def helpers(d):
        return ", ".join(f"{k} {d[k] * 100:.2f} %" for k in ("wineserver", "explorer.exe", "Xvfb")
                         if k in d)
    for page, what in (("welcome", "welcome page, idle"), ("custom", "custom page, idle")):
        for place, d in w[page].items():
            lines.append(f"| {what}, {place}, {d['seconds']:.1f} s | installer "
                         f"{d['installer'] * 100:.2f} % of a core (busiest thread "
                         f"{d['busiest thread'] * 100:.2f} %); {helpers(d)} |")
    for key, place in (("progress", "cursor resting where it clicked"),
                       ("progress_away", "cursor taken off the window")):
        if key not in w:
            continue
        for d, span in ((w[key], "whole page"), (w[key]["steady"], "steady animation")):
            lines.append(f"| progress page of a quick install, {place}, {span}, "
                         f"{d['seconds']:.1f} s | installer {d['installer'] * 100:.2f} % of a "
                         f"core: worker {d['worker'] * 100:.2f} %, the rest "
                         f"{d['installer without the worker'] * 100:.2f} % (UI thread "
                         f"{d['UI thread'] * 100:.2f} %); {helpers(d)} |")
    return lines


def plot(data, path):
    import matplotlib
    matplotlib.use("Agg")
    import matplotlib.pyplot as plt
    s = data["silent"]
    sizes = [k for k in ("1x", "5x", "small") if k in s]
    extra = [k for k in ("source", "wizard") if data.get(k)]
    rows = 2 if extra else 1
    fig, grid = plt.subplots(rows, 3, figsize=(18, 5.5 * rows), squeeze=False)
    axes = list(grid.flat)
    for ax in axes[3 + len(extra):]:
        ax.axis("off")
    # Phases, stacked, per contender and size.
    ax = axes[0]
    labels, before, extraction, after = [], [], [], []
    for size in sizes:
        for key, v in s[size].items():
            labels.append(f"{size} {data['labels'][key]}")
            before.append(v["before"])
            extraction.append(v["extraction"])
            after.append(v["after"])
    y = range(len(labels))
    ax.barh(y, before, color="#bbbbbb", label="before extraction")
    ax.barh(y, extraction, left=before, color="#d62728", label="extraction")
    ax.barh(y, after, left=[a + b for a, b in zip(before, extraction)], color="#1f77b4",
            label="after extraction")
    ax.set_yticks(list(y), labels, fontsize=7)
    ax.invert_yaxis()
    ax.set_xlabel("seconds (median)")
    ax.set_title("Silent install: phases")
    ax.legend(fontsize=7)
    # Extraction against the idle floor.
    ax = axes[1]
    keys = ["dv", "floor-idle", "floor", "nsis-store", "nsis-zlib", "msi"]
    width = 0.8 / len(keys)
    for i, key in enumerate(keys):
        xs = [j + i * width for j, size in enumerate(sizes) if key in s[size]]
        vs = [s[size][key]["extraction"] / s[size]["floor-idle"]["extraction"]
              for size in sizes if key in s[size]]
        ax.bar(xs, vs, width, label=data["labels"][key])
    ax.axhline(1.1, color="k", linestyle="--", linewidth=0.8)
    ax.set_xticks([j + 0.4 - width / 2 for j in range(len(sizes))], sizes)
    ax.set_ylabel("extraction / idle floor's extraction (medians)")
    ax.set_title("Extraction against the floor (dashed: 1.1)")
    ax.legend(fontsize=7)
    # Memory.
    ax = axes[2]
    mem_sizes = [x for x in ("1x", "5x") if x in s]
    labels, anon, filed = [], [], []
    for size in mem_sizes:
        for key, v in s[size].items():
            labels.append(f"{size} {data['labels'][key]}")
            anon.append(v["rss_anon_mb"])
            filed.append(v["rss_file_mb"])
    y = range(len(labels))
    ax.barh(y, anon, color="#9467bd", label="peak RssAnon (private)")
    ax.barh(y, filed, left=anon, color="#c5b0d5", label="peak RssFile (file-backed)")
    ax.set_yticks(list(y), labels, fontsize=7)
    ax.invert_yaxis()
    ax.set_xscale("symlog", linthresh=10)
    ax.set_xlabel("MB")
    ax.set_title("Installing process: peak memory")
    ax.legend(fontsize=7)
    at = 3
    if data.get("source"):
        # The same bytes written four ways, against the installers' extraction at 5x.
        ax = axes[at]
        at += 1
        labels = [w for w, _ in SOURCE_WAYS]
        values = [statistics.median(data["source"][w]) for w in labels]
        five = s.get("5x", {})
        for key in ("dv", "nsis-store"):
            if key in five:
                labels.append(data["labels"][key])
                values.append(five[key]["extraction"])
        ax.barh(range(len(labels)), values, color=["#2ca02c"] * 4 + ["#d62728", "#ff7f0e"])
        ax.set_yticks(list(range(len(labels))), labels, fontsize=7)
        ax.invert_yaxis()
        ax.set_xlabel("seconds (median)")
        ax.set_title("5x: the source of a write / extraction")
    if data.get("wizard"):
        ax = axes[at]
        w = data["wizard"]
        labels, values = [], []
        for page in ("welcome", "custom"):
            for place, d in w[page].items():
                labels.append(f"{page}, {place}")
                values.append(d["installer"] * 100)
        for key, place in (("progress", "cursor where it clicked"),
                           ("progress_away", "cursor off the window")):
            if key in w:
                labels.append(f"progress, {place} (without the worker)")
                values.append(w[key]["steady"]["installer without the worker"] * 100)
        ax.barh(range(len(labels)), values, color="#17becf")
        ax.set_yticks(list(range(len(labels))), labels, fontsize=7)
        ax.invert_yaxis()
        ax.axvline(1, color="k", linestyle="--", linewidth=0.8)
        ax.axvline(2, color="k", linestyle=":", linewidth=0.8)
        ax.set_xlabel("% of one core")
        ax.set_title("Wizard: the installer's CPU (dashed 1 %, dotted 2 %)")
    fig.suptitle(data["header"], fontsize=9)
    fig.tight_layout()
    fig.savefig(path, dpi=90)


def write_report(data, out):
    lines = ["# Peer benchmark", "", data["header"], ""]
    if data.get("targets"):
        lines += ["## Targets", "", "| target | measured | met |", "|---|---|---|"]
        lines += [f"| {t} | {m} | {'yes' if ok else '**no**'} |" for t, m, ok in data["targets"]]
        lines.append("")
    if data.get("silent_tables"):
        lines += ["## Silent install", "",
                  "Median (min-max) of the timed runs. Phases: spawn .. birth of the target "
                  "directory .. latest ctime of a payload file .. exit. Memory: the installing "
                  "process's peaks (/proc every 10 ms; peak RSS is VmHWM).", ""]
        for t in data["silent_tables"]:
            lines += t + [""]
    if data.get("source"):
        lines += ["## The source of a write", "",
                  "The 5x payload (the installer's own resources, loaded as a data file) "
                  "written to new files by `bench/write_source.c`, from the first creation to "
                  "the last close; median (min-max) of the timed runs.", ""]
        lines += source_table(data["source"], data.get("silent", {})) + [""]
    if data.get("anatomy"):
        lines += ["## The installer's silent run at 1x, span by span", ""]
        lines += anatomy_table(data["anatomy"], data["labels"]) + [""]
        lines += ["Child processes alive during the extraction: "
                  + (", ".join(data["anatomy"]["during_extraction"]) or "none"), ""]
    if data.get("wizard"):
        lines += ["## Wizard", "", "CPU as a share of one core.", ""]
        lines += wizard_table(data["wizard"]) + [""]
    lines += ["![peer benchmark](peers.png)", ""]
    text = "\n".join(lines)
    with open(os.path.join(out, "peers.md"), "w") as f:
        f.write(text)
    return text


# --- the source of a write ------------------------------------------------------------

SOURCE_WAYS = (
    ("mapped", "one WriteFile straight from the mapped resource (as the installer)"),
    ("touched", "the same, every page of the resources read once before (untimed)"),
    ("copied", "memcpy from the mapped resource into a 1 MB buffer, WriteFile from it"),
    ("read", "ReadFile from the installer's file into a 1 MB buffer, WriteFile from it"),
)


def build_write_source():
    out = os.path.join(BENCH, "write_source.exe")
    src = os.path.join(ROOT, "bench", "write_source.c")
    if not os.path.exists(out) or os.path.getmtime(out) < os.path.getmtime(src):
        run_logged(["x86_64-w64-mingw32-gcc", "-O2", "-Wall", "-municode", "-o", out, src],
                   "build-write-source.log")
    return out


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


def source_table(times, silent):
    lines = ["| way | s | against mapped |", "|---|---|---|"]
    mapped = statistics.median(times["mapped"])
    for way, label in SOURCE_WAYS:
        v = times[way]
        m = statistics.median(v)
        lines.append(f"| {label} | {m:.3f} ({min(v):.3f}-{max(v):.3f}) | {m / mapped:.2f} |")
    five = silent.get("5x", {})
    for key, label in (("dv", "the installer's extraction"), ("nsis-store", "NSIS stored's extraction")):
        if key in five:
            lines.append(f"| {label} (silent part, for comparison) | {five[key]['extraction']:.3f} | "
                         f"{five[key]['extraction'] / mapped:.2f} |")
    return lines


# --- main ------------------------------------------------------------------------------

def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--runs", type=int, default=int(os.environ.get("RUNS", 7)))
    ap.add_argument("--parts", default="silent,small,source,anatomy,wizard")
    ap.add_argument("--out", default=os.path.join(ROOT, "bench", "results"))
    ap.add_argument("--no-build", action="store_true", help="use build/bench as it is")
    ap.add_argument("--idle-seconds", type=float, default=10.0)
    ap.add_argument("--paint-trials", type=int, default=5)
    opts = ap.parse_args()
    parts = set(opts.parts.split(","))
    ensure_packages()
    os.makedirs(opts.out, exist_ok=True)
    os.makedirs(LOGS, exist_ok=True)
    load0 = os.getloadavg()
    t_start = time.time()

    builds, peers = {}, {}
    if opts.no_build:
        builds = {k: os.path.join(BENCH, k, "x86_64") for k in ("1x", "5x", "small")}
        peers = {k: os.path.join(BENCH, k, "peers") for k in ("1x", "5x", "small")}
    else:
        builds["1x"] = build_installer("1x")
        if parts & {"silent", "source"}:
            builds["5x"] = build_installer("5x", *make_5x(builds["1x"]))
        if "small" in parts:
            builds["small"] = build_installer("small", make_small())
        full = "nsis-store nsis-zlib msi raw-fa4k"
        for k in builds:
            peers[k] = build_peers(k, builds[k], full if k != "small" else "raw-fa4k")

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
                               contenders_for(p, "small", builds["small"], peers["small"],
                                              with_peers=False)))
            if groups:
                log(f"silent installs: {opts.runs} runs each after one warm-up")
                run_contenders(p, groups, opts.runs)
            for size, entries, cs in groups:
                data["silent"][size] = {c.key: summary(c) for c in cs}
                data["runs"][size] = {c.key: c.runs for c in cs}
                data["labels"].update({c.key: c.label for c in cs})
                data["silent_tables"].append(silent_table(size, entries, cs))
            if "anatomy" in parts:
                log("anatomy of the silent run (1x, perf)")
                cs = contenders_for(p, "1x", builds["1x"], peers["1x"], with_peers=False)
                data["labels"].update({c.key: c.label for c in cs})
                runs = anatomy(p, cs[0], cs[1], payload_entries(builds["1x"]),
                               max(3, opts.runs // 2))
                data["anatomy_runs"] = runs
                data["anatomy"] = anatomy_summary(runs)
            if "source" in parts:
                log("the source of a write (5x)")
                data["source"] = source_part(p, builds["5x"], opts.runs)
        finally:
            p.close()
    if "wizard" in parts:
        log("wizard")
        data["wizard"] = wizard_part(builds["1x"], opts.paint_trials, opts.idle_seconds)

    load1 = os.getloadavg()
    during = (f", {min(LOAD):.2f}-{max(LOAD):.2f} (median {statistics.median(LOAD):.2f}) "
              f"before the silent runs" if LOAD else "")
    data["header"] = (f"{winerig.wine_version()}; {os.cpu_count()} cores; {opts.runs} timed runs "
                      f"per contender after one warm-up, interleaved; 1-minute load average "
                      f"{load0[0]:.2f} at the start, {load1[0]:.2f} at the end{during}; "
                      f"{datetime.datetime.now().strftime('%Y-%m-%d %H:%M')}; "
                      f"{time.time() - t_start:.0f} s")
    data["targets"] = targets(data)
    with open(os.path.join(opts.out, "peers.json"), "w") as f:
        json.dump(data, f, indent=1, ensure_ascii=False)
    if data["silent"]:
        plot(data, os.path.join(opts.out, "peers.png"))
    print(write_report(data, opts.out))
    return 0


if __name__ == "__main__":
    sys.exit(main())
