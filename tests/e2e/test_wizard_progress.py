#!/usr/bin/python3
"""The progress page and the finish window under a slow install: the page holds
at 94 % with the runner cycling in place while the worker is busy, draws the
bar's end cap only at the end, ignores Escape, Enter, Alt+F4 and clicks; the
finish window fades to its peak of 153, can't be dragged, starts the client
and ends the process with 0. At 100 % and at 200 % display scale."""

import os
import sys
import time

import wizard as wz
from wizard import L, scale, scaled_rect
from wizard_runs import digits, interactive_install, start_slow_install

def bluish(c):
    return c[2] > 120 and c[2] > c[0] + 40


def cap_shown(img, dpi=96):
    """The end cap's pixels right of where the track ends (the full track
    reaches under the cap's left part)."""
    r = scaled_rect(L.PROGRESS["end_cap"].rect, dpi)
    track = scaled_rect(L.PROGRESS["bar_track"].rect, dpi)
    return any(bluish(img.getpixel((x, y))) for x in range(track[2], r[2]) for y in range(r[1], r[3]))


def fill_end(img, dpi=96):
    """The right end of the filled bar (track and runner) on the bar's middle row."""
    r = scaled_rect(L.PROGRESS["bar_track"].rect, dpi)
    y = (r[1] + r[3]) // 2
    cap = scaled_rect(L.PROGRESS["end_cap"].rect, dpi)
    ends = [x for x in range(r[0], cap[0]) if bluish(img.getpixel((x, y)))]
    return max(ends) if ends else None


def slow_install(dpi):
    return lambda ctx: slow_install_at(ctx, dpi)


# Seconds after which a slow install that shows no finish window has hung.
HANG = 400


def slow_install_at(ctx, dpi):
    ctx.set_dpi(dpi)
    w, d = start_slow_install(ctx)
    welcome = w.page()
    w.click_control(welcome, L.WELCOME["quick_install"].id)
    progress = w.wait_for(lambda x: x["title"] == "" and
                          wz.size(x) == wz.scaled_size(wz.PAGE_SIZE, dpi), "progress page")
    # The slow install's length depends on the machine's load: the limits only catch
    # a hang.
    finish_watch = w.watch(wz.scaled_size(wz.FINISH_SIZE, dpi), HANG + 30)
    ctx.expect(progress["rect"] == welcome["rect"],
               f"progress page at {progress['rect']}, welcome window at {welcome['rect']}")

    # Input the page ignores.
    time.sleep(1.0)
    for keys in (["Escape"], ["Return"], ["alt+F4"]):
        w.key(*keys, settle=0.3)
    w.click(progress, wz.scaled_point((450, 300), dpi))
    now = [x for x in w.windows() if x["hwnd"] == progress["hwnd"]]
    ctx.expect(now and now[0]["rect"] == progress["rect"] and w.no_dialog() and w.running(),
               "the progress page reacted to Escape, Enter, Alt+F4 or a click")

    # The page as it runs, until the finish window is there.
    shots = []
    deadline = time.monotonic() + HANG
    while not finish_watch.seen() and time.monotonic() < deadline:
        shots.append(wz.screenshot(os.path.join(ctx.screens, "progress-sample.png"), progress))
        time.sleep(0.05)
    ctx.expect(finish_watch.seen(), f"no finish window within {HANG} s")
    # The finish window stands over the page's middle, which it can't be dragged from.
    r = progress["rect"]
    centre = ((r[2] - r[0]) // 2, (r[3] - r[1]) // 2)
    w.drag(progress, centre, (60, 40))
    end = ctx.shot("progress-end" + ("" if dpi == 96 else f"-{dpi}"), progress)

    # Held: the same number of two digits on at least 4 samples in a row (a
    # second or more), the filled bar ending at the runner at its held place
    # (483 at 96 DPI, where it stands longest; the sample before its last move
    # shows the same number with the runner further left), the runner's frames
    # changing meanwhile, no end cap.
    percent = scaled_rect(L.PROGRESS["percent"].rect, dpi)
    two = [fill_end(img, dpi) or 0 for img in shots if digits(img, dpi) == 2 and
           not cap_shown(img, dpi)]
    at = max(set(two), key=two.count) if two else None
    ctx.expect(at is not None and scale(495, dpi) <= at <= scale(506, dpi),
               f"the filled bar ends at {at} while the page holds, expected the runner at "
               f"{scale(483, dpi)} ({scale(483 + 20, dpi)} wide)")
    best, run = [], []
    for img in shots:
        key = img.crop(percent).tobytes()
        held = digits(img, dpi) == 2 and not cap_shown(img, dpi) and fill_end(img, dpi) == at
        if held and run and run[-1][0] == key:
            run.append((key, img))
        else:
            run = [(key, img)] if held else []
        if len(run) > len(best):
            best = list(run)
    ctx.expect(len(best) >= 4, f"the page held its number for {len(best)} samples in a row, "
               f"fill ends {[fill_end(i, dpi) for i in shots]}, "
               f"digits {[digits(i, dpi) for i in shots]}")
    bar = scaled_rect(L.PROGRESS["bar_track"].rect, dpi)
    runner = (scale(483, dpi), bar[1], scale(483, dpi) + scale(20, dpi), bar[3])
    frames = {img.crop(runner).tobytes() for _, img in best}
    ctx.expect(len(frames) > 1, f"the runner showed {len(frames)} picture(s) while the page held "
               f"at its place over {len(best)} samples (it cycles three)")
    early = [i for i, img in enumerate(shots) if cap_shown(img, dpi) and digits(img, dpi) < 3]
    ctx.expect(not early, f"end cap drawn before 100 % on samples {early}")
    ctx.expect(cap_shown(end, dpi) and digits(end, dpi) == 3,
               f"at the end: end cap {cap_shown(end, dpi)}, {digits(end, dpi)} digits")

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
    ("slow install: held at 94 %, input ignored, end cap at the end, finish window",
     slow_install(96)),
    ("slow install at 192 DPI: the same, at twice the size", slow_install(192)),
]

if __name__ == "__main__":
    sys.exit(wz.run("wizard progress", SCENARIOS))
