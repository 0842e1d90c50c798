"""The interactive installer under a private Xvfb: time to the first painted welcome
page, the CPU it takes idle on its pages and over the progress page, and its private
memory as the custom page is opened again and again."""

import os
import re
import subprocess
import time

from .anatomy import Timeline, main_process
from .common import BENCH, LOGS, cpu_seconds, log, pids_of_prefix, proc_status, threads_cpu, \
    winerig
from .contenders import link_into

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


def wizard_part(build, paint_trials, idle_seconds, openings=100):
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
            click(wz, win, wz.WELCOME["background"], settle=0.1)
            click(wz, win, wz.WELCOME["change_path"], settle=0.1)
            cid, crect, *_ = scr.wait_settled(lambda w: w != welcome_id, wz.PAGE_SIZE)
            cwin = {"rect": [crect[0], crect[1], crect[0] + crect[2], crect[1] + crect[3]]}
            result["custom"] = idle_by_cursor(pid, helpers, cwin, idle_seconds, wz, {
                "cursor outside the window": None, "cursor on the page": IDLE_POINT,
                "cursor resting on install": wz.CUSTOM["install"]})

            # Back to the welcome page; the custom page opened and left again and
            # again; then a quick install from there (the progress page then runs on
            # the main thread); the cursor stays where it clicked.
            click(wz, cwin, wz.CUSTOM["back"], settle=0.1)
            scr.wait_settled(lambda w: w == welcome_id, wz.PAGE_SIZE)
            result["memory"] = memory_by_openings(pid, scr, win, welcome_id, wz, openings)
            log(f"  private memory by openings of the custom page: {result['memory']}")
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


MEMORY_AT = (1, 2, 3, 5, 10, 20, 50, 100, 200, 500)


def memory_by_openings(pid, scr, win, welcome_id, wz, openings):
    """The installer's private memory (RssAnon, kB) on the welcome page after the
    custom page was opened and left with back 1, 2, 3, 5, 10 ... `openings` times
    (the first opening is the idle measurement's). Each opening runs the page on
    a thread of its own, with pictures of its own."""
    def private_kb():
        time.sleep(1.0)
        status = proc_status(pid)
        return status["RssAnon"] if status else None

    def open_page():
        # The screen shows a fading window at full strength (no compositor): a click
        # that came during the fade and was not taken is given again.
        for _ in range(3):
            click(wz, win, wz.WELCOME["background"], settle=0.05)
            click(wz, win, wz.WELCOME["change_path"], settle=0.05)
            try:
                return scr.wait_settled(lambda w: w != welcome_id, wz.PAGE_SIZE, timeout=5,
                                        quiet=0.3)
            except RuntimeError:
                pass
        raise RuntimeError("change path did not open the custom page")

    out = {1: private_kb()}
    for opening in range(2, openings + 1):
        _, crect, *_ = open_page()
        cwin = {"rect": [crect[0], crect[1], crect[0] + crect[2], crect[1] + crect[3]]}
        time.sleep(0.5)  # the page's fade in
        click(wz, cwin, wz.CUSTOM["back"], settle=0.05)
        # The page fades out over the welcome window: settled once it has gone.
        scr.wait_settled(lambda w: w == welcome_id, wz.PAGE_SIZE, quiet=0.3)
        time.sleep(0.5)  # the welcome window's fade in
        if opening in MEMORY_AT or opening == openings:
            out[opening] = private_kb()
    return out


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


def click(wz, win, point, settle):
    """A left click at a window point, as the wizard tests click (no window reader:
    the bench reads the screen itself)."""
    wz.Wizard.point_at(win, point)
    wz.xdotool("click", "1")
    time.sleep(settle)


def progress_page(pid, helpers, scr, win, welcome_id, wz, away=False):
    """CPU over the progress page of a quick install, sampled every 20 ms: over the
    whole page (its window on the screen .. the finish window's, fades and the
    finish window's start-up included) and over its steady animation (0.5 s after
    the page appeared .. 8 s, within the 304 ticks of 30 ms). away: the cursor leaves
    the window after the click."""
    threads0 = threads_cpu(pid)
    click(wz, win, wz.WELCOME["quick"], settle=0.0)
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
