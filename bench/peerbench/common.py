"""What every part of the benchmark shares: places, logging, the Debian packages it
needs, and the kernel's view of a process (/proc)."""

import os
import subprocess
import sys
import threading
import time

BENCH_SRC = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
ROOT = os.path.dirname(BENCH_SRC)
sys.path.insert(0, os.path.join(ROOT, "tests", "e2e"))
sys.path.insert(0, BENCH_SRC)
import winerig  # noqa: E402,F401  (the e2e tests' Wine rig)

BENCH = os.path.join(ROOT, "build", "bench")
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


def ensure_packages(peers=True, plot=True):
    """The Debian packages the benchmark needs beyond scripts/deps: the peers'
    builders (nsis for makensis, wixl for the MSI; mingw-w64 comes with scripts/deps),
    perf, matplotlib, xdotool. Installed when missing, as scripts/deps does; the
    builders only when the peers are built, matplotlib only for the plot."""
    want = (["nsis", "wixl"] if peers else []) + (["python3-matplotlib"] if plot else []) + \
        ["linux-perf", "xdotool"]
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


def machine_cpu():
    """(busy CPU seconds of the whole machine, runnable tasks now) from /proc/stat."""
    with open("/proc/stat") as f:
        text = f.read()
    busy, running = 0.0, 0
    for line in text.splitlines():
        if line.startswith("cpu "):
            v = [int(x) for x in line.split()[1:]]
            busy = (sum(v[:8]) - v[3] - v[4]) / TICK  # all but idle and iowait
        elif line.startswith("procs_running"):
            running = int(line.split()[1])
    return busy, running


class MemorySampler(threading.Thread):
    """Peak RssAnon, RssFile and VmHWM of one process, every `interval` seconds; and
    beside them the machine's busy CPU and the process's own CPU, so that the CPU the
    rest of the machine took in any window of the run can be told afterwards."""

    def __init__(self, pid, interval=0.01):
        super().__init__(daemon=True)
        self.pid, self.interval = pid, interval
        self.peak = {"RssAnon": 0, "RssFile": 0, "VmHWM": 0, "VmRSS": 0}
        self.samples = []  # (time.time(), machine busy s, process CPU s, runnable tasks)
        self.stop_event = threading.Event()

    def run(self):
        while not self.stop_event.is_set():
            s = proc_status(self.pid)
            if s:
                for k in self.peak:
                    self.peak[k] = max(self.peak[k], s.get(k, 0))
            own = cpu_seconds(f"/proc/{self.pid}/stat")
            busy, running = machine_cpu()
            if own is not None:
                self.samples.append((time.time(), busy, own, running))
            self.stop_event.wait(self.interval)

    def stop(self):
        self.stop_event.set()
        self.join()

    def within(self, a, b):
        """Between the samples closest to a and b, per second of that span: the CPUs'
        worth the process took, the CPUs' worth the rest of the machine took, and the
        mean number of runnable tasks; Nones without samples there."""
        inside = [x for x in self.samples if a - self.interval <= x[0] <= b + self.interval]
        if len(inside) < 2 or inside[-1][0] <= inside[0][0]:
            return None, None, None
        first, last = inside[0], inside[-1]
        span = last[0] - first[0]
        own = last[2] - first[2]
        others = max((last[1] - first[1]) - own, 0.0)
        return own / span, others / span, sum(x[3] for x in inside) / len(inside)


def cached_share(path):
    """The share of a file's pages in the page cache (util-linux fincore)."""
    out = subprocess.run(["fincore", "-b", "-n", "-o", "RES,SIZE", path], capture_output=True,
                         text=True).stdout.split()
    return int(out[0]) / int(out[1]) if len(out) == 2 and int(out[1]) else None


def first_birth(paths):
    """The earliest birth time of the files (one stat for all)."""
    out = subprocess.run(["stat", "-c", "%.9W", *paths], capture_output=True, text=True, check=True)
    return min(float(t) for t in out.stdout.split())


# --- contenders ------------------------------------------------------------------------
