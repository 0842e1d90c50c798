#!/usr/bin/python3
"""The progress page and the finish window under a slow install: the page holds
at 94 % with the runner cycling in place while the worker is busy, draws the
bar's end cap only at the end, ignores Escape, Enter, Alt+F4 and clicks; the
finish window fades to its peak of 153, can't be dragged, starts the client
and ends the process with 0."""

import os
import sys
import time

import wizard as wz
from test_wizard_install import interactive_install, wait_progress
from wizard import L

PLANTED_FOLDERS = 5000


def digits(img):
    """How many digits the percent number shows (0: none): the number is
    right-aligned in steps of 20 pixels (x 40, 20, 0)."""
    r = L.PROGRESS["percent"].rect
    crop = img.crop(r)
    bright = [x for x in range(crop.width) for y in range(crop.height)
              if min(crop.getpixel((x, y))) > 200]
    if not bright:
        return 0
    first = min(bright)
    return 3 if first < 20 else 2 if first < 40 else 1


def bluish(c):
    return c[2] > 120 and c[2] > c[0] + 40


def cap_shown(img):
    """The end cap's pixels right of where the track ends (the full track
    reaches under the cap's left part)."""
    r = L.PROGRESS["end_cap"].rect
    return any(bluish(img.getpixel((x, y)))
               for x in range(L.PROGRESS["bar_track"].rect[2], r[2]) for y in range(r[1], r[3]))


def fill_end(img):
    """The right end of the filled bar (track and runner) on the bar's middle row."""
    r = L.PROGRESS["bar_track"].rect
    y = (r[1] + r[3]) // 2
    ends = [x for x in range(r[0], L.PROGRESS["end_cap"].rect[0]) if bluish(img.getpixel((x, y)))]
    return max(ends) if ends else None


def start_slow_install(ctx):
    """The wizard over an earlier install whose removal takes the worker
    seconds, and with slow helper programs; returns it with the directory."""
    d = ctx.p.facts["programfiles"] + "\\DroVan_Intl"
    # A tmp folder of the earlier install (on the removal list) with thousands
    # of folders: the worker takes seconds to delete it; the event program and
    # the icon tool each keep it waiting as long as it waits for them.
    tmp = ctx.p.unix(d + "\\tmp")
    # The earlier install's client marks the folder as one: only there does the
    # removal list run.
    os.makedirs(ctx.p.unix(d), exist_ok=True)
    open(os.path.join(ctx.p.unix(d), "drovan.exe"), "w").close()
    for i in range(PLANTED_FOLDERS):
        folder = os.path.join(tmp, f"cache{i}")
        os.makedirs(folder)
        open(os.path.join(folder, "entry.dat"), "w").close()
    w = ctx.start(env={"DVINSTALL_EVENTPOST_SLEEP_MS": "5000",
                       "DVINSTALL_VEZUZOZ_SLEEP_MS": "5000"})
    return w, d


def slow_install(ctx):
    w, d = start_slow_install(ctx)
    welcome = w.page()
    w.click_control(welcome, L.WELCOME["quick_install"].id)
    progress = wait_progress(ctx, w)
    finish_watch = w.watch(wz.FINISH_SIZE, 120)
    ctx.expect(progress["rect"] == welcome["rect"],
               f"progress page at {progress['rect']}, welcome window at {welcome['rect']}")

    # Input the page ignores.
    time.sleep(1.0)
    for keys in (["Escape"], ["Return"], ["alt+F4"]):
        w.key(*keys, settle=0.3)
    w.click(progress, (450, 300))
    now = [x for x in w.windows() if x["hwnd"] == progress["hwnd"]]
    ctx.expect(now and now[0]["rect"] == progress["rect"] and w.no_dialog() and w.running(),
               "the progress page reacted to Escape, Enter, Alt+F4 or a click")

    # The page as it runs, until the finish window is there.
    shots = []
    deadline = time.monotonic() + 90
    while not finish_watch.seen() and time.monotonic() < deadline:
        shots.append(wz.screenshot(os.path.join(ctx.screens, "progress-sample.png"), progress))
        time.sleep(0.05)
    ctx.expect(finish_watch.seen(), "no finish window within 90 s")
    # The finish window stands over the page's middle, which it can't be dragged from.
    r = progress["rect"]
    centre = ((r[2] - r[0]) // 2, (r[3] - r[1]) // 2)
    w.drag(progress, centre, (60, 40))
    end = ctx.shot("progress-end", progress)

    # Held: the same number of two digits on at least 4 samples in a row (a
    # second or more), the filled bar ending at the runner standing at 483,
    # the runner's frames changing meanwhile, no end cap.
    best, run = [], []
    for img in shots:
        key = img.crop(L.PROGRESS["percent"].rect).tobytes()
        held = digits(img) == 2 and not cap_shown(img) and (fill_end(img) or 0) in range(495, 506)
        if held and run and run[-1][0] == key:
            run.append((key, img))
        else:
            run = [(key, img)] if held else []
        if len(run) > len(best):
            best = list(run)
    ctx.expect(len(best) >= 4, f"the page held its number for {len(best)} samples in a row, "
               f"fill ends {[fill_end(i) for i in shots]}, digits {[digits(i) for i in shots]}")
    bar = L.PROGRESS["bar_track"].rect
    runner = (483, bar[1], 503, bar[3])
    ctx.expect(len({img.crop(runner).tobytes() for _, img in best}) > 1,
               "the runner did not change its frame while the page held")
    early = [i for i, img in enumerate(shots) if cap_shown(img) and digits(img) < 3]
    ctx.expect(not early, f"end cap drawn before 100 % on samples {early}")
    ctx.expect(cap_shown(end) and digits(end) == 3,
               f"at the end: end cap {cap_shown(end)}, {digits(end)} digits")

    # The finish window: 9 per step up to 153, held, down to 0 (it hides right
    # after its last tick, which the watch may not catch), never moved.
    samples = finish_watch.result(60)
    alphas = [s["alpha"] for s in samples if "alpha" in s and s["alpha"] >= 0]
    rects = {tuple(s["rect"]) for s in samples if "rect" in s}
    peak = alphas.index(max(alphas)) if alphas else 0
    ctx.expect(alphas and max(alphas) == 153 and all(a % 9 == 0 for a in alphas) and
               alphas[:peak + 1] == sorted(alphas[:peak + 1]) and
               alphas[peak:] == sorted(alphas[peak:], reverse=True) and alphas[-1] <= 9,
               f"finish window opacities {alphas}")
    ctx.expect(len(rects) == 1, f"the finish window moved: {sorted(rects)}")
    if rects:
        f = next(iter(rects))
        ctx.expect(((f[0] + f[2]) // 2, (f[1] + f[3]) // 2) ==
                   ((r[0] + r[2]) // 2, (r[1] + r[3]) // 2),
                   f"finish window at {f}, not centred over the progress page at {r}")
    ctx.expect(samples and samples[-1].get("gone"), "the finish window did not go")
    rc = w.wait_exit(60)
    return interactive_install(ctx, d, quick=True, shortcuts=True, autorun=False), rc


SCENARIOS = [
    ("slow install: held at 94 %, input ignored, end cap at the end, finish window", slow_install),
]

if __name__ == "__main__":
    sys.exit(wz.run("wizard progress", SCENARIOS))
