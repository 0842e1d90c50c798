"""Wizard runs the wizard tests share: what an interactive install leaves and
the drive from the progress page to the end of the process, what a wizard that
installed nothing leaves, the folder browser walked by keyboard, the percent
number's digits, and an install slow enough to watch."""

import os
import time

import product
import wizard as wz
from machine import ABSENT
from wizard import ACCENT, L, near, scale, scaled_rect


def interactive_install(ctx, d, quick, shortcuts, autorun, dir_w=None):
    """The machine after an interactive install into d that ran to its end."""
    p = ctx.p
    s = product.installed(p, ctx.build, d, event=0, client=True, dir_w=dir_w)
    s.exit = 0
    s.file(r"C:\Windows\install.log", product.install_log(d, autorun=autorun, dir_w=dir_w))
    s.rule("quickinstall", product.is_reporter(p.facts, "quickinstall"), 1 if quick else 0)
    s.reporter_copies = 2 if quick else 1
    # The build of the tool that fits the Windows it runs on (product.ICON_TOOL).
    tool = product.ICON_TOOL[p.lane]
    other = next(t for t in product.ICON_TOOL.values() if t != tool)
    s.rule(f"icon animation {tool}", lambda e: e["path"].lower().endswith("\\" + tool.lower()) and
           e["cmd"] == f'"{d}\\{tool}" -install_drovan_icon_animation ' + product.SHORTCUT_NAME,
           1 if shortcuts else 0)
    s.rule(f"icon animation {other}", product.is_program(other.lower()), 0)
    if autorun:
        s.value(32, "HKLM", product.RUN, "drovan", f'"{d}\\drovan.exe"')
    if not shortcuts:
        for path in list(s.links):
            if "Quick Launch" in path or path.startswith(p.facts["desktop"]):
                s.links[path] = ABSENT
    s.journal_order = ["startinstall"] + (["quickinstall"] if quick else []) + [
        "event /0 install", "client drovan.exe"]
    return s


def wait_progress(ctx, w):
    return w.wait_for(lambda x: x["title"] == "" and wz.size(x) == wz.PAGE_SIZE, "progress page")


def finish(ctx, w, shots=False):
    """Progress page through finish window to the end of the process."""
    progress = wait_progress(ctx, w)
    time.sleep(3)
    if shots:
        img = ctx.shot("wizard-progress", progress)
        track = L.PROGRESS["bar_track"].rect
        left = (track[0] + 9, (track[1] + track[3]) // 2)
        ctx.expect(near(img.getpixel(left), ACCENT, 70),
                   f"progress bar not filled at its left end: {img.getpixel(left)}")
    fin = w.wait_for(lambda x: wz.size(x) == wz.FINISH_SIZE, "finish window", timeout=60)
    ctx.expect(fin.get("regionCorners") == [False, False, False, False],
               f"finish window corners in its region: {fin.get('regionCorners')}")
    if shots:
        time.sleep(0.5)
        img = ctx.shot("wizard-finish", fin)
        ctx.expect(img.getpixel((153, 46)) != (0, 0, 0), "finish window shows nothing")
    return w.wait_exit(60)


def untouched(ctx, dirs=None, exit=0, starts=1, cancels=None, quick=None, log=None):
    """The machine after a wizard that installed nothing: nothing in dirs (the
    default directory when none are given; the first gets the whole check of
    product.nothing_installed, the others must be absent), the exit code `exit`.
    starts: the reporter's start runs (one: the wizard started once; None: not
    counted); cancels and quick: how many cancel and quick-install events it sent
    (None: not checked); with both starts and cancels, every reporter copy is
    counted and the events' order checked. log: install.log's bytes, when the
    run wrote one."""
    dirs = dirs or [ctx.p.facts["programfiles"] + "\\DroVan_Intl"]
    s = product.nothing_installed(ctx.p, dirs[0], reporter=starts)
    for d in dirs[1:]:
        s.file(d, ABSENT)
    s.exit = exit
    if log is not None:
        s.file(r"C:\Windows\install.log", log)
    if cancels is not None:
        s.rule("cancelinstall", product.is_reporter(ctx.p.facts, "cancelinstall"), cancels)
    if quick is not None:
        s.rule("quickinstall", product.is_reporter(ctx.p.facts, "quickinstall"), quick)
    s.reporter_copies = None
    if starts is not None and cancels is not None:
        s.reporter_copies = starts + cancels
        s.journal_order = ["startinstall", "cancelinstall"]
    return s


# --- the folder browser ----------------------------------------------------------------

def walk_folder_browser(ctx, w, page, steps):
    """The folder browser the page has just opened, walked and confirmed as
    choose_folder does; returns the path box's text afterwards."""
    browser = w.wait_for(lambda x: any(c["class"] == "SysTreeView32" for c in x["children"]),
                         "folder browser")
    title = [c["title"] for c in browser["children"] if c["class"] == "Static" and c["title"]]
    ctx.expect("选择安装目录" in title, f"folder browser texts {title}")
    w.key("shift+Tab", settle=0.4)  # from the OK button into the folder tree
    for kind, value in steps:
        if kind == "key":
            w.key(value, settle=0.4)
        else:
            w.type_text(value)
            time.sleep(0.5)
    w.key("Return", settle=0.8)
    w.wait_gone(browser["hwnd"], "folder browser")
    return w.edit_text(page)


# From the tree's top (Desktop): My Computer, opened; its first drive is C:.
TO_DRIVE_C = [("type", "My"), ("key", "Right"), ("key", "Down")]
TO_GAMES = TO_DRIVE_C + [("key", "Right"), ("type", "Games")]


# --- the progress page --------------------------------------------------------------

def digits(img, dpi=96):
    """How many digits the percent number shows (0: none): the number is
    right-aligned in steps of 20 pixels at 96 DPI (x 40, 20, 0)."""
    crop = img.crop(scaled_rect(L.PROGRESS["percent"].rect, dpi))
    bright = [x for x in range(crop.width) for y in range(crop.height)
              if min(crop.getpixel((x, y))) > 200]
    if not bright:
        return 0
    first = min(bright)
    return 3 if first < scale(20, dpi) else 2 if first < scale(40, dpi) else 1


PLANTED_FOLDERS = 5000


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
