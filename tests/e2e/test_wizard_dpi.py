#!/usr/bin/python3
"""The wizard at 100, 150 and 200 % display scale (96, 144 and 192 DPI, set as
the prefix's system DPI): every window and control at its 96-DPI size times the
scale, clicks at scaled places doing what they do at 96 DPI, pictures drawn for
the scale (sharp edges, more colours than a stretched 96-DPI picture), text at
the scaled font height; and WM_DPICHANGED, as the system sends it when a window
moves to a monitor of another scale, taken by every window (welcome window,
custom page, quit dialog, the message dialog in both its forms, the progress
page while it holds at 94 %, the finish window) with its controls and region
following.

The 192-DPI scenario compares its screenshots and text heights with those of
the 96-DPI scenario, which runs before it in the same table."""

import json
import os
import subprocess
import sys
import time

import winerig
import wizard as wz
from wizard import ACCENT, BASE
from wizard_runs import digits, interactive_install, start_slow_install, untouched
from wizard import CUSTOM, DIALOG_ONE, L, QUIT, WELCOME, near, scale, scaled_point, \
    scaled_rect, scaled_size

ILLEGAL_BUTTON = "安装路径存在非法字符串\n路径名称中不能包含以下字符\n/ : * ? \" < > |"

# What each scale's scenario measured, for the comparison at 192 DPI.
MEASURED = {}


# --- what the windows must look like --------------------------------------------------

def layout_errors(window, places, size_wh, dpi, names=None, moving=()):
    """Differences between a window as read and its layout at dpi: the window's
    size, and each control's rectangle (window-relative) where the layout places
    it. names: only these places; moving: controls placed by what they show
    (checked for size and top only)."""
    errors = []
    want = scaled_size(size_wh, dpi)
    if wz.size(window) != want:
        errors.append(f"{window['class']}:{window['title']} is {wz.size(window)}, "
                      f"expected {want} at {dpi} DPI")
    ox, oy = window["rect"][:2]
    for name, place in places.items():
        if place.id == -1 or (names is not None and name not in names):
            continue
        want = scaled_rect(place.rect, dpi)
        got = [(c["rect"][0] - ox, c["rect"][1] - oy, c["rect"][2] - ox, c["rect"][3] - oy)
               for c in window["children"] if c["id"] == place.id]
        if name in moving:
            fits = [g for g in got if g[1] == want[1] and g[2] - g[0] == want[2] - want[0] and
                    g[3] - g[1] == want[3] - want[1]]
        else:
            fits = [g for g in got if g == want]
        if not fits:
            errors.append(f"{name} (id {place.id}) at {got}, expected {want} at {dpi} DPI")
    return errors


def text_height(img, band, bright):
    """The rows of a text band holding text pixels (bright(colour)): from the
    first to the last, or 0."""
    rows = [y for y in range(band[1], band[3])
            if any(bright(img.getpixel((x, y))) for x in range(band[0], band[2]))]
    return rows[-1] - rows[0] + 1 if rows else 0


def edge_width(img, y, x0, x1):
    """Pixels along row y from x0 to x1 that are neither the colour at x0 nor
    the colour at x1: how many pixels an edge between the two takes."""
    a, b = img.getpixel((x0, y)), img.getpixel((x1, y))
    return sum(1 for x in range(x0, x1 + 1)
               if not near(img.getpixel((x, y)), a, 24) and not near(img.getpixel((x, y)), b, 24))


def colours(img):
    return len(img.getcolors(1 << 24))


def rest_cursor(w, window):
    """The cursor off the window, so no button shows its hover frame."""
    w.point_at(window, (-20, -20), rest=0.3)


def shot(ctx, w, window, name, dpi=None):
    """A screenshot of the window, kept for the comparison of scales."""
    dpi = dpi or w.dpi
    rest_cursor(w, window)
    time.sleep(0.3)
    img = ctx.shot(f"dpi{dpi}-{name}", window)
    MEASURED.setdefault(dpi, {})[name] = img
    return img


def current(w, window):
    """The window as it is now (by its handle)."""
    for x in w.windows():
        if x["hwnd"] == window["hwnd"]:
            return x
    raise AssertionError(f"window {window['hwnd']} has gone")


# --- the main path at one scale --------------------------------------------------------

def main_path(dpi):
    def drive(ctx):
        ctx.set_dpi(dpi)
        S = lambda p: scaled_point(p, dpi)
        w = ctx.start()
        welcome = w.page()
        ctx.errors += layout_errors(welcome, L.WELCOME, wz.PAGE_SIZE, dpi, moving={"change_path"})
        time.sleep(1.0)
        img = shot(ctx, w, welcome, "welcome")
        ctx.expect(near(img.getpixel(S(WELCOME["quick"])), ACCENT, 70),
                   f"quick-install button colour {img.getpixel(S(WELCOME['quick']))}")
        ctx.expect(near(img.getpixel(S((450, 250))), BASE, 25),
                   f"page background colour {img.getpixel(S((450, 250)))}")
        band = scaled_rect(L.WELCOME["path_text"].rect, dpi)
        MEASURED[dpi]["path"] = text_height(img, band, lambda c: min(c) > 120)

        # The quit dialog, left with continue at its scaled place.
        w.click(welcome, S(WELCOME["close"]))
        dlg = w.dialog()
        ctx.errors += layout_errors(dlg, L.QUIT, wz.DIALOG_SIZE, dpi)
        ctx.expect(dlg.get("regionCorners") == [False, False, False, False],
                   f"quit dialog corners in its region: {dlg.get('regionCorners')}")
        img = shot(ctx, w, dlg, "quit")
        ctx.expect(any(img.getpixel((x, scale(47, dpi))) == (255, 255, 255)
                       for x in range(scale(60, dpi), scale(240, dpi))),
                   "no white question text in the quit dialog")
        w.click(dlg, S(QUIT["continue"]))
        w.wait_gone(dlg["hwnd"], "quit dialog after continue")

        # The custom page; the folder browser opened and cancelled.
        page = w.custom_page(welcome)
        ctx.errors += layout_errors(page, L.CUSTOM, wz.PAGE_SIZE, dpi)
        img = shot(ctx, w, page, "custom")
        box = scaled_rect(L.CUSTOM["path_edit"].rect, dpi)
        blank = (box[2] - scale(7, dpi), (box[1] + box[3]) // 2)
        ctx.expect(img.getpixel(blank) == (255, 255, 255), f"path box background {img.getpixel(blank)}")
        before = w.edit_text(page)
        w.click(page, S(CUSTOM["browse"]))
        browser = w.wait_for(lambda x: any(c["class"] == "SysTreeView32" for c in x["children"]),
                             "folder browser")
        w.key("Escape", settle=0.8)
        w.wait_gone(browser["hwnd"], "folder browser after Escape")
        ctx.expect(w.edit_text(page) == before,
                   f"the path box shows {w.edit_text(page)!r} after a cancelled browse")

        # The message dialog: its text wrapped in its scaled box, ok at its place.
        w.set_edit(page, r"C:\a:b")
        w.click(page, S(CUSTOM["install"]))
        dlg = w.dialog()
        ctx.expect(wz.dialog_text(dlg) == ILLEGAL_BUTTON, f"message {wz.dialog_text(dlg)!r}")
        ctx.errors += layout_errors(dlg, L.MESSAGE, wz.DIALOG_SIZE, dpi, names={"text", "ok"})
        img = shot(ctx, w, dlg, "message")
        text = scaled_rect(L.MESSAGE["text"].rect, dpi)
        ctx.expect(text_height(img, text, lambda c: c == (255, 255, 255)) > scale(40, dpi),
                   "the message's three lines are not drawn in its text box")
        w.click(dlg, S(DIALOG_ONE["continue"]))
        w.wait_gone(dlg["hwnd"], "message dialog")

        # Back to the welcome window and on again, then the install.
        w.click(page, S(CUSTOM["back"]), settle=1.5)
        back = w.wait_for(lambda x: x["title"] == wz.TITLE and x.get("alpha", 255) == 255 and
                          not any(c["class"].lower() == "edit" for c in x["children"]),
                          "welcome window again")
        ctx.errors += layout_errors(back, L.WELCOME, wz.PAGE_SIZE, dpi, moving={"change_path"})
        page = w.custom_page(back)
        d = r"C:\Scaled Games\DroVan"
        w.set_edit(page, d)
        w.click(page, S(CUSTOM["install"]))
        progress = w.wait_for(lambda x: x["title"] == "" and
                              wz.size(x) == scaled_size(wz.PAGE_SIZE, dpi), "progress page")
        ctx.errors += layout_errors(progress, L.PROGRESS, wz.PAGE_SIZE, dpi)
        time.sleep(2.5)
        img = shot(ctx, w, progress, "progress")
        track = scaled_rect(L.PROGRESS["bar_track"].rect, dpi)
        left = (track[0] + scale(9, dpi), (track[1] + track[3]) // 2)
        ctx.expect(near(img.getpixel(left), ACCENT, 70),
                   f"progress bar not filled at its left end: {img.getpixel(left)}")
        MEASURED[dpi]["percent"] = text_height(
            img, scaled_rect(L.PROGRESS["percent"].rect, dpi), lambda c: min(c) > 200)
        fin = w.wait_for(lambda x: wz.size(x) == scaled_size(wz.FINISH_SIZE, dpi),
                         "finish window", timeout=60)
        ctx.expect(fin.get("regionCorners") == [False, False, False, False],
                   f"finish window corners in its region: {fin.get('regionCorners')}")
        time.sleep(0.5)
        img = shot(ctx, w, fin, "finish")
        ctx.expect(img.getpixel(S((153, 46))) != (0, 0, 0), "finish window shows nothing")
        rc = w.wait_exit(60)
        if dpi == 192:
            compare_with_96(ctx)
        return interactive_install(ctx, d, quick=False, shortcuts=True, autorun=True), rc
    return drive


def compare_with_96(ctx):
    """Drawn for 200 %, not stretched: each window has more distinct colours than
    at 96 DPI (a stretched picture has exactly as many), the art's edges take no
    more pixels than at 96 DPI, and the texts are twice as tall."""
    low, high = MEASURED.get(96, {}), MEASURED.get(192, {})
    for name in ("welcome", "quit", "custom", "message", "progress", "finish"):
        if name not in low or name not in high:
            ctx.errors.append(f"{name}: no screenshot at 96 and 192 DPI to compare "
                              "(the 96-DPI scenario runs first)")
            continue
        a, b = colours(low[name]), colours(high[name])
        ctx.expect(b > a, f"{name}: {b} colours at 192 DPI, {a} at 96 DPI")
    # The left edge of the quick-install and install buttons, on their middle row.
    for name, rect in (("welcome", L.WELCOME["quick_install"].rect),
                       ("custom", L.CUSTOM["install"].rect)):
        if name not in low or name not in high:
            continue
        y = (rect[1] + rect[3]) // 2
        w96 = edge_width(low[name], y, rect[0] - 6, rect[0] + 6)
        w192 = edge_width(high[name], 2 * y, 2 * rect[0] - 12, 2 * rect[0] + 12)
        ctx.expect(w192 <= w96 + 1,
                   f"{name}: the button's edge takes {w192} pixels at 192 DPI, {w96} at 96 DPI")
    for what in ("path", "percent"):
        h96, h192 = low.get(what, 0), high.get(what, 0)
        # Glyphs are hinted at each size: twice the height within a tenth.
        ctx.expect(h96 > 0 and abs(h192 - 2 * h96) <= max(2, h96 // 5),
                   f"the {what} text is {h192} pixels tall at 192 DPI, {h96} at 96 DPI")


# --- WM_DPICHANGED ----------------------------------------------------------------------

def send_dpi_changed(ctx, w, window, dpi, rect):
    r = subprocess.run(["wine", winerig.in_prefix(ctx.p.path, ctx.uiprobe), "--dpi-changed",
                        str(window["hwnd"]), str(dpi)] + [str(v) for v in rect],
                       env=ctx.p.env, stdout=ctx.p._log, stderr=subprocess.STDOUT, timeout=60)
    if r.returncode != 0:
        raise AssertionError(f"uiprobe --dpi-changed ended with {r.returncode}")
    time.sleep(1.0)


def moved_to(ctx, w, window, dpi, size_wh):
    """WM_DPICHANGED to dpi, suggesting the window's layout size at dpi at its
    place; the window as it is then."""
    x, y = window["rect"][:2]
    width, height = scaled_size(size_wh, dpi)
    send_dpi_changed(ctx, w, window, dpi, (x, y, x + width, y + height))
    return current(w, window)


def region_errors(window, size_wh, dpi):
    """The window's region against its layout size at dpi: its corners cut,
    its box the window's (a region left at the old scale is smaller or larger)."""
    want = scaled_size(size_wh, dpi)
    box = window.get("regionBox")
    errors = []
    if window.get("regionCorners") != [False, False, False, False]:
        errors.append(f"{window['title']}: corners in its region {window.get('regionCorners')}")
    if not box or box[:2] != [0, 0] or abs(box[2] - want[0]) > 1 or abs(box[3] - want[1]) > 1:
        errors.append(f"{window['title']}: region box {box}, expected (0, 0, {want[0]}, "
                      f"{want[1]}) at {dpi} DPI")
    return errors


def finish_moved_in_background(ctx, dpi):
    """uiprobe --dpi-changed-wait for the finish window (it shows for about two
    seconds): started now, it sends WM_DPICHANGED to dpi the moment the window
    is there. Returns what reads the window as it was then."""
    out = os.path.join(ctx.p.path, "drive_c", "finish-moved.json")
    new = scaled_size(wz.FINISH_SIZE, dpi)
    proc = subprocess.Popen(
        ["wine", winerig.in_prefix(ctx.p.path, ctx.uiprobe), "--dpi-changed-wait",
         r"C:\finish-moved.json"] + [str(v) for v in wz.FINISH_SIZE] +
        ["150", str(dpi)] + [str(v) for v in new],
        env=ctx.p.env, stdout=ctx.p._log, stderr=subprocess.STDOUT)

    def result():
        rc = proc.wait(timeout=200)
        if rc != 0:
            raise AssertionError(f"uiprobe --dpi-changed-wait ended with {rc}")
        with open(out, encoding="utf-8") as f:
            return json.load(f)["windows"][0]
    return result


def dpi_changed_elsewhere(ctx):
    """The windows the welcome window and custom page lead to, each sent
    WM_DPICHANGED while it shows: every control at its rectangle at the new DPI,
    the region at the new size. A table: the window, how it is reached, its new
    DPI, its places and the controls its form has."""
    w, d = start_slow_install(ctx)
    welcome = w.page()
    time.sleep(0.5)

    def message_one_button():
        # The licence box cleared: quick install says so with one button.
        w.click_control(welcome, L.WELCOME["licence_box"].id)
        w.click_control(welcome, L.WELCOME["quick_install"].id)

    def quit_dialog():
        w.click_control(welcome, L.WELCOME["licence_box"].id)  # ticked again
        w.click_control(welcome, L.WELCOME["close"].id)

    def message_two_buttons():
        # The planted install's folder exists: the page asks whether to write over it.
        page = w.custom_page(welcome)
        w.set_edit(page, d)
        w.click_control(page, L.CUSTOM["install"].id)

    dialogs = [
        ("message dialog, one button", message_one_button, 192, L.MESSAGE, {"text", "ok"},
         "ok"),
        ("quit dialog", quit_dialog, 144, L.QUIT, None, "continue"),
        ("message dialog, two buttons", message_two_buttons, 192, L.MESSAGE,
         {"text", "continue", "quit"}, "continue"),
    ]
    for what, reach, dpi, places, names, leave in dialogs:
        reach()
        dlg = w.dialog()
        moved = moved_to(ctx, w, dlg, dpi, wz.DIALOG_SIZE)
        ctx.errors += [f"{what}: {e}" for e in
                       layout_errors(moved, places, wz.DIALOG_SIZE, dpi, names=names)]
        ctx.errors += [f"{what}: {e}" for e in region_errors(moved, wz.DIALOG_SIZE, dpi)]
        if places is L.MESSAGE:
            # The message in its box at the new font size: its lines as tall as
            # the box's scale makes them (a font left at 96 DPI is half as tall).
            img = shot(ctx, w, moved, f"moved-{what.replace(' ', '-').replace(',', '')}", dpi)
            band = text_height(img, scaled_rect(places["text"].rect, dpi),
                               lambda c: c == (255, 255, 255))
            ctx.expect(band > scale(20, dpi),
                       f"{what}: the message's two lines are {band} pixels tall at {dpi} DPI")
        w.click_control(moved, places[leave].id)
        w.wait_gone(dlg["hwnd"], what)

    # The progress page while it holds at 94 % (the worker is slow), then the
    # finish window the moment it shows.
    progress = w.wait_for(lambda x: x["title"] == "" and wz.size(x) == wz.PAGE_SIZE,
                          "progress page")
    finish = finish_moved_in_background(ctx, 144)
    held = False
    deadline = time.monotonic() + 30
    while not held and time.monotonic() < deadline:
        read = w.accessible(progress)
        held = any(c.get("id") == L.PROGRESS["percent"].id and
                   c.get("acc", {}).get("value") == "94%" for c in read.get("children", []))
    ctx.expect(held, "the progress page did not reach 94 % within 30 s")
    x, y = progress["rect"][:2]
    suggested = (max(0, x - 200), max(0, y - 150))
    suggested += (suggested[0] + scale(wz.PAGE_SIZE[0], 192),
                  suggested[1] + scale(wz.PAGE_SIZE[1], 192))
    send_dpi_changed(ctx, w, progress, 192, suggested)
    moved = current(w, progress)
    ctx.expect(tuple(moved["rect"]) == suggested,
               f"progress page at {moved['rect']} after WM_DPICHANGED, suggested {suggested}")
    ctx.errors += layout_errors(moved, L.PROGRESS, wz.PAGE_SIZE, 192)
    img = ctx.shot("dpi192-moved-progress", moved)
    ctx.expect(digits(img, 192) == 2,
               f"the held percentage shows {digits(img, 192)} digits in its 192-DPI place")
    # The number at the new font size: about 21 pixels tall at 96 DPI, twice that here.
    tall = text_height(img, scaled_rect(L.PROGRESS["percent"].rect, 192), lambda c: min(c) > 200)
    ctx.expect(tall > scale(15, 192),
               f"the held percentage is {tall} pixels tall at 192 DPI")

    fin = finish()
    ctx.expect(wz.size(fin) == scaled_size(wz.FINISH_SIZE, 144),
               f"finish window {wz.size(fin)} after WM_DPICHANGED to 144 DPI")
    ctx.errors += [f"finish window: {e}" for e in region_errors(fin, wz.FINISH_SIZE, 144)]
    rc = w.wait_exit(60)
    return interactive_install(ctx, d, quick=False, shortcuts=True, autorun=True), rc


def dpi_changed(ctx):
    w = ctx.start()
    welcome = w.page()
    time.sleep(0.5)
    # The welcome window moved to a monitor at 150 %: one step to the new
    # rectangle (the watch sees no size in between), controls at their places.
    x, y = welcome["rect"][:2]
    suggested = (x - 40, y - 30, x - 40 + 825, y - 30 + 600)
    watch = w.watch(wz.PAGE_SIZE, 5)
    ctx.expect(watch.seen(20), "the watch did not find the welcome window")
    send_dpi_changed(ctx, w, welcome, 144, suggested)
    now = current(w, welcome)
    ctx.expect(tuple(now["rect"]) == suggested,
               f"welcome window at {now['rect']} after WM_DPICHANGED, suggested {suggested}")
    ctx.errors += layout_errors(now, L.WELCOME, wz.PAGE_SIZE, 144, moving={"change_path"})
    rects = [tuple(s["rect"]) for s in watch.result(30) if "rect" in s]
    ctx.expect(rects == [tuple(welcome["rect"]), suggested],
               f"the welcome window went through {rects}")
    img = shot(ctx, w, now, "moved-welcome", 144)
    quick = scaled_point(WELCOME["quick"], 144)
    ctx.expect(near(img.getpixel(quick), ACCENT, 70),
               f"quick-install button colour {img.getpixel(quick)} at its 144-DPI place")

    # The custom page moved to a monitor at 200 %; its back button at its new place.
    page = w.custom_page(now)
    # On the screen as a whole (1280 x 1024): the back button is clicked there.
    suggested = (90, 110, 90 + 1100, 110 + 800)
    send_dpi_changed(ctx, w, page, 192, suggested)
    moved = current(w, page)
    ctx.expect(tuple(moved["rect"]) == suggested,
               f"custom page at {moved['rect']} after WM_DPICHANGED, suggested {suggested}")
    ctx.errors += layout_errors(moved, L.CUSTOM, wz.PAGE_SIZE, 192)
    img = shot(ctx, w, moved, "moved-custom", 192)
    box = scaled_rect(L.CUSTOM["path_edit"].rect, 192)
    blank = (box[2] - scale(7, 192), (box[1] + box[3]) // 2)
    ctx.expect(img.getpixel(blank) == (255, 255, 255),
               f"path box background {img.getpixel(blank)} at its 192-DPI place")
    w.click(moved, scaled_point(CUSTOM["back"], 192), settle=1.5)
    back = w.wait_for(lambda x: x["title"] == wz.TITLE and x.get("alpha", 255) == 255 and
                      not any(c["class"].lower() == "edit" for c in x["children"]),
                      "welcome window after back")
    w.click_control(back, L.WELCOME["close"].id)
    dlg = w.wait_for(lambda x: wz.dialog_text(x) is None and
                     any(c["id"] == L.QUIT["quit"].id for c in x["children"]) and
                     wz.size(x) in (wz.DIALOG_SIZE, scaled_size(wz.DIALOG_SIZE, 144)),
                     "quit dialog")
    w.click(dlg, wz.control_point(dlg, L.QUIT["quit"].id))
    rc = w.wait_exit(30)
    return untouched(ctx, cancels=1), rc


SCENARIOS = [
    ("main path at 96 DPI", main_path(96)),
    ("main path at 144 DPI", main_path(144)),
    ("main path at 192 DPI, drawn for the scale against 96 DPI", main_path(192)),
    ("WM_DPICHANGED: the welcome window to 144 DPI, the custom page to 192", dpi_changed),
    ("WM_DPICHANGED: the message dialog in both forms, the quit dialog, the progress page "
     "held at 94 %, the finish window", dpi_changed_elsewhere),
]

if __name__ == "__main__":
    sys.exit(wz.run("wizard at display scales", SCENARIOS))
