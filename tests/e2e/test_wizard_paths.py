#!/usr/bin/python3
"""Paths of the wizard that only a user's hand takes: the folder browser, the
running-client prompt of the custom page and at quick install, minimise and
restore, the licence link, Escape, a path code page 936 cannot hold, dragging
the welcome window by its pictures, a long previous location, fades and
centring over the owner."""

import os
import shutil
import subprocess
import sys
import time

import product
import wizard as wz
from machine import PRESENT, share_to
from wizard import CUSTOM, DIALOG_ONE, DIALOG_TWO, L, QUIT, WELCOME, near
from wizard_runs import TO_DRIVE_C, TO_GAMES, finish, interactive_install, walk_folder_browser

CUSTOM_PROMPT = "安装程序检测到云梭正在运行\n是否关闭程序继续安装？"
WELCOME_PROMPT = "安装程序检测到国际版云梭正在运行\n是否关闭程序继续安装？"
ILLEGAL_ENTER = "安装路径存在非法字符串\n路径名称中不能包含一下字符\n/ : * ? \" < > |"
LICENCE_ADDRESS = "https://www.drovan.example/intl/license.html"
PATH_GREY = (166, 166, 166)


# --- the folder browser ----------------------------------------------------------------

def choose_folder(ctx, w, page, steps):
    """Opens the folder browser with the browse button, walks its folder tree
    with the keyboard (("key", name) or ("type", text)) and confirms with Enter;
    returns the path box's text afterwards."""
    w.click_control(page, L.CUSTOM["browse"].id)
    return walk_folder_browser(ctx, w, page, steps)


def browse(ctx):
    os.makedirs(ctx.p.unix(r"C:\Games"))
    w = ctx.start()
    welcome = w.page()
    time.sleep(0.5)
    before = ctx.shot("browse-welcome-before", welcome)
    page = w.custom_page(welcome)
    text = choose_folder(ctx, w, page, TO_DRIVE_C)
    ctx.expect(text == r"C:\DroVan_Intl", f"the drive root browsed gives {text!r}")
    text = choose_folder(ctx, w, page, TO_GAMES)
    ctx.expect(text == r"C:\Games\DroVan_Intl", f"C:\\Games browsed gives {text!r}")
    time.sleep(0.5)
    ctx.shot("wizard-browse", page)
    # Back: the welcome window shows its own directory again.
    w.click(page, CUSTOM["back"], settle=1.5)
    back = w.wait_for(lambda x: x["title"] == wz.TITLE and x.get("alpha", 255) == 255 and not any(
        c["class"].lower() == "edit" for c in x["children"]), "welcome window again")
    time.sleep(0.5)
    after = ctx.shot("browse-welcome-after", back)
    band = L.WELCOME["path_text"].rect
    ctx.expect(before.crop((0, band[1], 550, band[3])).tobytes() ==
               after.crop((0, band[1], 550, band[3])).tobytes(),
               "the welcome window's path text differs after back from a browse")
    page = w.custom_page(back)
    default = ctx.p.facts["programfiles"] + "\\DroVan_Intl"
    ctx.expect(w.edit_text(page) == default,
               f"the custom page opened again shows {w.edit_text(page)!r}, expected {default!r}")
    # Browsed again and installed: the install lands in the chosen folder.
    choose_folder(ctx, w, page, TO_GAMES)
    w.click_control(page, L.CUSTOM["install"].id)
    rc = finish(ctx, w)
    d = r"C:\Games\DroVan_Intl"
    return interactive_install(ctx, d, quick=False, shortcuts=True, autorun=True), rc


# --- the running client ----------------------------------------------------------------

def is_test_client(e):
    return e["path"].lower() == r"c:\client\drovan.exe" and not e["note"]


def start_client(ctx):
    """The stand-in client, started after the installer's welcome window checked
    for it; returns once its window can be found."""
    dst = ctx.p.unix(r"C:\client")
    os.makedirs(dst, exist_ok=True)
    shutil.copyfile(os.path.join(ctx.build, "payload", "drovan.exe"),
                    os.path.join(dst, "drovan.exe"))
    env = dict(ctx.p.env, DVINSTALL_DROVAN_LIFETIME_MS="60000")
    started = sum(1 for e in ctx.p.journal() if is_test_client(e))
    proc = subprocess.Popen(["wine", r"C:\client\drovan.exe"], env=env, stdout=ctx.p._log,
                            stderr=subprocess.STDOUT)
    deadline = time.monotonic() + 30
    while time.monotonic() < deadline:
        if sum(1 for e in ctx.p.journal() if is_test_client(e)) > started:
            break
        time.sleep(0.2)
    time.sleep(1.5)
    return proc


def stop_client(proc):
    proc.kill()
    proc.wait(30)
    time.sleep(1.0)


def prompt(ctx, w, text, what):
    dlg = w.dialog()
    ctx.expect(wz.dialog_text(dlg) == text, f"{what}: prompt {wz.dialog_text(dlg)!r}")
    buttons = [c for c in dlg["children"] if c["class"] == "DVPngButton"]
    ctx.expect(len(buttons) == 2, f"{what}: {len(buttons)} buttons on the prompt")
    return dlg


def cancels(ctx):
    return sum(1 for e in ctx.p.journal() if product.is_reporter(ctx.p.facts, "cancelinstall")(e))


def client_prompts(ctx):
    # The custom page, install button: its own text; a press on "退出" released
    # on the dialog's surface answers nothing; "退出" ends with 0 and no event.
    def install_button(w, page):
        w.click_control(page, L.CUSTOM["install"].id)

    def surface_release(w, dlg):
        time.sleep(0.5)
        ctx.shot("wizard-client-prompt", dlg)
        w.press_release(dlg, DIALOG_TWO["quit"], (2, 0))
        ctx.expect(any(x["hwnd"] == dlg["hwnd"] for x in w.windows()),
                   "a release on the prompt's surface answered it")

    def enter(w, page):
        w.click(page, CUSTOM["edit"], settle=0.3)
        w.key("Return")

    def decline_on_custom_page(trigger, label, want_rc, before_quit=None):
        w = ctx.start()
        page = w.custom_page(w.page())
        client = start_client(ctx)
        trigger(w, page)
        dlg = prompt(ctx, w, CUSTOM_PROMPT, label)
        if before_quit:
            before_quit(w, dlg)
        w.click(dlg, DIALOG_TWO["quit"])
        rc = w.wait_exit(30)
        ctx.expect(rc == want_rc, f"prompt declined after {label}: exit code {rc}")
        ctx.expect(cancels(ctx) == 0, "the custom page's prompt reported a cancel event")
        stop_client(client)

    decline_on_custom_page(install_button, "the install button", 0, surface_release)
    # The custom page, Enter: declined, the process ends with 1.
    decline_on_custom_page(enter, "Enter", 1)

    # Quick install asks again: a client started after the welcome window opened.
    w = ctx.start()
    welcome = w.page()
    client = start_client(ctx)
    w.click_control(welcome, L.WELCOME["quick_install"].id)
    dlg = prompt(ctx, w, WELCOME_PROMPT, "quick install")
    w.click(dlg, DIALOG_TWO["quit"])
    rc = w.wait_exit(30)
    stop_client(client)
    s = product.nothing_installed(ctx.p, ctx.p.facts["programfiles"] + "\\DroVan_Intl",
                                  reporter=3)
    s.exit = 0
    s.rule("cancelinstall", product.is_reporter(ctx.p.facts, "cancelinstall"), 1)
    s.rule("client started by the test", is_test_client, 3)
    s.rule("client closed", lambda e: e["note"].startswith("WM_CLOSE"), 0)
    s.reporter_copies = 4
    s.journal_order = ["startinstall", "cancelinstall"]
    return s, rc


# --- window handling -------------------------------------------------------------------

def restore(ctx, w, window):
    """Minimises with the page's own button, then restores as the taskbar does."""
    w.click_control(window, L.WELCOME["minimise"].id)  # the same id on both pages
    w.wait_for(lambda x: x["hwnd"] == window["hwnd"] and x.get("iconic"), "minimised page", 15)
    subprocess.run(["wine", w.uiprobe, "--restore", str(window["hwnd"])], env=ctx.p.env,
                   stdout=ctx.p._log, stderr=subprocess.STDOUT, timeout=60)
    back = w.wait_for(lambda x: x["hwnd"] == window["hwnd"] and not x.get("iconic"),
                      "restored page", 15)
    ctx.expect(back["rect"] == window["rect"],
               f"page restored at {back['rect']}, it stood at {window['rect']}")
    return back


def is_url_opener(e):
    return e["path"].lower() == r"c:\urlopen\opener.exe"


def window_handling(ctx):
    # A handler for web addresses that records what it was asked to open.
    dst = ctx.p.unix(r"C:\urlopen")
    os.makedirs(dst)
    shutil.copyfile(os.path.join(ctx.build, "payload", "LinkMedic.exe"),
                    os.path.join(dst, "opener.exe"))
    command = r'"C:\urlopen\opener.exe" "%1"'
    ctx.p.probe([("setsz", view, "HKLM", rf"Software\Classes\{scheme}\shell\open\command", "",
                  command) for scheme in ("http", "https") for view in (32, 64)])
    w = ctx.start()
    welcome = w.page()
    # Dragged by its logo, then by its banner (pictures let presses through).
    for name, point in (("logo", WELCOME["logo"]), ("banner", WELCOME["notice"])):
        w.drag(welcome, point, (40, 30))
        moved = w.page()
        want = [welcome["rect"][0] + 40, welcome["rect"][1] + 30, welcome["rect"][2] + 40,
                welcome["rect"][3] + 30]
        ctx.expect(moved["rect"] == want, f"dragged by its {name}: at {moved['rect']}, "
                   f"expected {want}")
        welcome = moved
    welcome = restore(ctx, w, welcome)
    w.click_control(welcome, L.WELCOME["protocol"].id)
    deadline = time.monotonic() + 30
    while time.monotonic() < deadline and not any(is_url_opener(e) for e in ctx.p.journal()):
        time.sleep(0.3)
    opened = [e["cmd"] for e in ctx.p.journal() if is_url_opener(e)]
    ctx.expect(len(opened) == 1 and opened[0].endswith(f'"{LICENCE_ADDRESS}"'),
               f"the licence link opened {opened}")
    ctx.expect(w.no_dialog() and w.page()["hwnd"] == welcome["hwnd"],
               "the welcome window changed after the licence link")

    page = w.custom_page(welcome)
    page = restore(ctx, w, page)
    w.click(page, CUSTOM["edit"], settle=0.3)
    w.key("Escape")
    ctx.expect(w.no_dialog() and any(x["hwnd"] == page["hwnd"] for x in w.windows()),
               "Escape changed the custom page")
    # A character code page 936 cannot hold becomes "?" in the Enter form.
    w.set_edit(page, "C:\\Test\\\u0e01")
    w.key("Return")
    dlg = w.dialog()
    ctx.expect(wz.dialog_text(dlg) == ILLEGAL_ENTER, f"message {wz.dialog_text(dlg)!r}")
    w.click(dlg, DIALOG_ONE["continue"])
    w.wait_gone(dlg["hwnd"], "illegal-character message")
    w.click_control(page, L.CUSTOM["close"].id)
    w.click(w.dialog(), QUIT["quit"])
    rc = w.wait_exit(30)
    s = product.nothing_installed(ctx.p, ctx.p.facts["programfiles"] + "\\DroVan_Intl",
                                  reporter=1)
    s.exit = 0
    s.rule("cancelinstall", product.is_reporter(ctx.p.facts, "cancelinstall"), 1)
    s.rule("licence address opened", is_url_opener, 1)
    s.reporter_copies = 2
    return s, rc


# --- a long previous location, fades, centring -------------------------------------------

def grey_columns(img, band, end):
    """Columns of the path text band left of `end` that hold text of the path's grey."""
    return [x for x in range(end) for y in range(band[1], band[3])
            if near(img.getpixel((x, y)), PATH_GREY, 60)]


def long_location(ctx):
    d = r"C:\Program Files\Game Tools Collection\Network Accelerators\Clients\DroVan_Intl"
    ctx.p.probe([("setsz", 32, "HKLM", product.U, "InstallLocation", d)])
    w = ctx.start()
    watch = w.watch(wz.PAGE_SIZE, 25)
    welcome = w.page()
    time.sleep(0.5)
    img = ctx.shot("long-location", welcome)
    button = wz.child(welcome, L.WELCOME["change_path"].id)["rect"][0] - welcome["rect"][0]
    columns = grey_columns(img, L.WELCOME["path_text"].rect, button)
    ctx.expect(columns, "no path text on the welcome window")
    if columns:
        left, right = min(columns), max(columns)
        # Shortened to at most 222 pixels (the whole path is far wider), centred
        # in the left 472 pixels, the button 5 pixels after it (a pixel or two
        # of the glyphs' side bearings aside).
        ctx.expect(right - left + 1 <= 222, f"path text {right - left + 1} pixels wide")
        ctx.expect(abs((left + right + 1) - 472) <= 6,
                   f"path text from {left} to {right}, not centred in 472 pixels")
        ctx.expect(0 <= button - 5 - (right + 1) <= 3,
                   f"change-path button at {button}, the text ends at {right}")
    # The fade in: every tick a multiple of 15, rising to 255 (-1: layered,
    # no opacity set yet).
    samples = [s["alpha"] for s in watch.result(60) if s.get("alpha", -1) >= 0]
    ctx.expect(samples and samples[-1] == 255 and samples == sorted(samples) and
               all(a % 15 == 0 for a in samples) and samples[0] <= 30,
               f"welcome window opacities while it faded in: {samples}")
    # Centred over the owner: the quit dialog over the welcome window, the
    # custom page on it.
    w.click_control(welcome, L.WELCOME["close"].id)
    dlg = w.dialog()
    ctx.expect(centre_of(dlg) == centre_of(welcome),
               f"quit dialog at {dlg['rect']}, welcome window at {welcome['rect']}")
    w.click(dlg, QUIT["continue"])
    w.wait_gone(dlg["hwnd"], "quit dialog")
    page = w.custom_page(welcome)
    ctx.expect(page["rect"] == welcome["rect"],
               f"custom page at {page['rect']}, welcome window at {welcome['rect']}")
    ctx.expect(w.edit_text(page) == d, f"the custom page shows {w.edit_text(page)!r}")
    w.click_control(page, L.CUSTOM["close"].id)
    w.click(w.dialog(), QUIT["quit"])
    rc = w.wait_exit(30)
    s = product.nothing_installed(ctx.p, d, reporter=1)
    s.keys.pop((32, "HKLM", product.U), None)
    s.exit = 0
    s.rule("cancelinstall", product.is_reporter(ctx.p.facts, "cancelinstall"), 1)
    s.reporter_copies = 2
    return s, rc


def centre_of(w):
    r = w["rect"]
    return ((r[0] + r[2]) // 2, (r[1] + r[3]) // 2)


# --- where a download sits ---------------------------------------------------------------

def from_linked_downloads(ctx):
    """A Downloads folder moved to a bigger drive and linked back: the wizard started
    from there installs with quick install as from anywhere else."""
    p = ctx.p
    real = p.unix(r"C:\Bigger") + "/Downloads"
    os.makedirs(real)
    os.symlink(os.path.relpath(real, p.unix("C:\\")), os.path.join(p.unix("C:\\"), "Downloads"))
    os.link(ctx.installer, os.path.join(real, "Setup.exe"))
    w = ctx.start(installer=r"C:\Downloads\Setup.exe")
    page = w.page()
    time.sleep(1.0)
    w.click(page, WELCOME["quick"])
    rc = finish(ctx, w)
    d = product.default_dir(p)
    return interactive_install(ctx, d, quick=True, shortcuts=True, autorun=False), rc


SHARE_FOLDER = r"C:\Shares\server-share"
SHARE_DIR = r"\\server\share\DroVan"


def previous_on_share(ctx):
    """An earlier install registered a folder on a share: the welcome window
    proposes it and quick install installs there again (no drive letter asked for)."""
    p = ctx.p
    os.makedirs(p.unix(SHARE_FOLDER))
    share_to(SHARE_FOLDER)(p, ctx)
    p.probe([("setsz", 32, "HKLM", product.U, "InstallLocation", SHARE_DIR)])
    w = ctx.start()
    page = w.page()
    time.sleep(1.0)
    w.click(page, WELCOME["quick"])
    rc = finish(ctx, w)
    s = interactive_install(ctx, SHARE_DIR, quick=True, shortcuts=True, autorun=False)
    # The same files, seen through the folder the share is.
    for rel, _, _ in product.payload(ctx.build):
        s.file(SHARE_FOLDER + "\\DroVan\\" + rel, PRESENT)
    # The client started from the share (Wine gives a program started from a share
    # the module name "UNC\server\...": told by its command line).
    client = f'"{SHARE_DIR}\\drovan.exe"'
    s.rule("client drovan.exe", lambda e: e["cmd"] == client and not e["note"], 1)
    return s, rc


SCENARIOS = [
    ("started from a Downloads folder that is a link: quick install", from_linked_downloads),
    ("a previous install location on a share: quick install installs there", previous_on_share),
    ("browse: drive root, a folder, back, browse again and install there", browse),
    ("running-client prompt on the custom page (button, Enter) and at quick install",
     client_prompts),
    ("drag by the pictures, minimise and restore, licence link, Escape, a character "
     "outside code page 936", window_handling),
    ("a long previous location shortened, the fade in, centring over the owner", long_location),
]

if __name__ == "__main__":
    sys.exit(wz.run("wizard paths", SCENARIOS))
