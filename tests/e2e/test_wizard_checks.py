#!/usr/bin/python3
"""The checks of the welcome window and the custom page, with their exact
messages: the licence box, unreachable and illegal directories, an existing
folder answered no, too little free space, the trailing-backslash rules. Every
scenario ends by quitting; nothing may be installed."""

import os
import subprocess
import sys
import time

import product
import wizard as wz
from wizard import CUSTOM, DIALOG_ONE, DIALOG_TWO, L, QUIT, WELCOME
from wizard_runs import untouched

LICENCE = "您未选择同意许可协议\n请选择同意后才能安装"
NO_PATH_WELCOME = "安装路径不存在\n请设置安装路径"
NO_PATH_CUSTOM = "安装路径不存在\n请重新设置安装路径"
ILLEGAL_BUTTON = "安装路径存在非法字符串\n路径名称中不能包含以下字符\n/ : * ? \" < > |"
ILLEGAL_ENTER = "安装路径存在非法字符串\n路径名称中不能包含一下字符\n/ : * ? \" < > |"
EXISTS = "文件夹已经存在\n是否覆盖原有内容"
SPACE_WELCOME = "磁盘空间不够\n请选择其它安装路径\n确保磁盘有20M的空间"
SPACE_BUTTON = "磁盘空间不够\n请选择其它安装路径\n确保磁盘有42M的空间"
SPACE_ENTER = "磁盘空间不够\n请选择其它安装路径\n确保磁盘有22M的空间"


def answer(ctx, w, text, button="continue", two=False, shot=None):
    """Expects the message dialog with text, optionally saves it, presses a button."""
    dlg = w.dialog()
    ctx.expect(wz.dialog_text(dlg) == text,
               f"message {wz.dialog_text(dlg)!r}, expected {text!r}")
    buttons = [c for c in dlg["children"] if c["class"] == "DVPngButton"]
    ctx.expect(len(buttons) == (2 if two else 1), f"{len(buttons)} buttons on {text!r}")
    ctx.expect(dlg.get("regionCorners") == [False, False, False, False],
               f"message dialog corners in its region: {dlg.get('regionCorners')}")
    if shot:
        time.sleep(0.5)
        img = ctx.shot(shot, dlg)
        # White message text on the dark dialog background.
        ctx.expect(any(img.getpixel((x, y)) == (255, 255, 255)
                       for x in range(30, 270) for y in range(25, 90)),
                   "no white message text in the message dialog")
    w.click(dlg, (DIALOG_TWO if two else DIALOG_ONE)[button])
    w.wait_gone(dlg["hwnd"], f"message {text!r}")


def quit_wizard(ctx, w, page):
    w.click_control(page, L.WELCOME["close"].id)  # the same id on both pages
    dlg = w.dialog()
    w.click(dlg, QUIT["quit"])
    rc = w.wait_exit(30)
    ctx.expect(rc == 0, f"exit code after quitting: {rc}")


def licence_box(ctx):
    w = ctx.start()
    page = w.page()
    w.click_control(page, L.WELCOME["licence_box"].id)  # clear the licence box
    w.click_control(page, L.WELCOME["quick_install"].id)
    answer(ctx, w, LICENCE, shot="wizard-message")
    w.click_control(page, L.WELCOME["change_path"].id)
    answer(ctx, w, LICENCE)
    ctx.expect(w.page()["rect"] == page["rect"], "welcome window changed after the checks")
    quit_wizard(ctx, w, page)
    return untouched(ctx, starts=None, cancels=1, quick=0), 0


def unreachable_welcome(ctx):
    # The previous install location names a drive that does not exist.
    ctx.p.probe([("setsz", 32, "HKLM", product.U, "InstallLocation", r"Q:\Nowhere\DroVan")])
    w = ctx.start()
    page = w.page()
    w.click_control(page, L.WELCOME["quick_install"].id)
    answer(ctx, w, NO_PATH_WELCOME)
    quit_wizard(ctx, w, page)
    s = untouched(ctx, starts=None, cancels=1, quick=0)
    s.keys.pop((32, "HKLM", product.U), None)
    return s, 0


def custom_checks(ctx):
    w = ctx.start()
    page = w.custom_page(w.page())
    rows = [
        # (typed text, key or button, messages in order (text, two buttons, answer))
        ("", "button", [(NO_PATH_CUSTOM, False, "continue")]),
        (r"Q:\Nowhere\DroVan", "button", [(NO_PATH_CUSTOM, False, "continue")]),
        (r"Q:\Nowhere\DroVan", "Return", [(NO_PATH_CUSTOM, False, "continue")]),
        (r"C:\a:b", "button", [(ILLEGAL_BUTTON, False, "continue")]),
        (r"C:\a:b", "Return", [(ILLEGAL_ENTER, False, "continue")]),
        ("DroVan", "button", [(NO_PATH_CUSTOM, False, "continue")]),
        # An existing folder answered no keeps the page as it was.
        (r"C:\windows", "button", [(EXISTS, True, "quit")]),
        (r"C:\windows", "Return", [(EXISTS, True, "quit")]),
        # The Windows directory and below are never install directories; the
        # existing folder is asked about first.
        (r"C:\windows\DroVan", "button", [(NO_PATH_CUSTOM, False, "continue")]),
        (r"C:\windows\DroVan", "Return", [(NO_PATH_CUSTOM, False, "continue")]),
        (r"C:\windows", "button", [(EXISTS, True, "continue"), (NO_PATH_CUSTOM, False, "continue")]),
        # The drive root: the button form drops the "\" and then refuses "C:".
        ("C:\\", "button", [(EXISTS, True, "continue"), (NO_PATH_CUSTOM, False, "continue")]),
        # A pasted tab in the last part names no folder a file name may hold.
        ("C:\\Games\\a\tb", "button", [(ILLEGAL_BUTTON, False, "continue")]),
        ("C:\\Games\\a\tb", "Return", [(ILLEGAL_ENTER, False, "continue")]),
        # "²" is no code page 936 character (a best-fit conversion would make it
        # "2"): the button form refuses the path instead of cutting it there.
        ("C:\\Jeux\\x\u00b2", "button", [(ILLEGAL_BUTTON, False, "continue")]),
        ("C:\\Jeux\\x\u00b2", "Return", [(ILLEGAL_ENTER, False, "continue")]),
    ]
    for text, how, messages in rows:
        if any(ord(ch) < 0x20 or ord(ch) > 0x7e for ch in text):
            w.paste_edit(page, text)
        else:
            w.set_edit(page, text)
        if how == "button":
            w.click_control(page, L.CUSTOM["install"].id)
        else:
            w.key("Return")
        for message, two, button in messages:
            try:
                answer(ctx, w, message, button, two)
            except wz.Timeout as e:
                raise AssertionError(f"row {text!r} {how}: {e}")
        ctx.expect(w.no_dialog(), f"{text!r} {how}: a dialog is still open")
    quit_wizard(ctx, w, page)
    s = untouched(ctx, [r"C:\a:b", r"C:\windows\DroVan_Intl", r"C:\windows\DroVan",
                        r"C:\Games\a", r"C:\Jeux\x", r"C:\Jeux\x2"],
                  starts=None, cancels=1, quick=0)
    return s, 0


def small_drive(ctx):
    """A 4 MB tmpfs as drive T:."""
    mnt = os.path.join(ctx.p.path, "small")
    os.makedirs(mnt)
    r = subprocess.run(["mount", "-t", "tmpfs", "-o", "size=4m", "tmpfs", mnt],
                       capture_output=True, text=True)
    if r.returncode != 0:
        raise wz.Skip("this machine does not let the test mount a small tmpfs: "
                      + r.stderr.strip())
    os.symlink(mnt, os.path.join(ctx.p.path, "dosdevices", "t:"))
    return mnt


def free_space(ctx):
    mnt = small_drive(ctx)
    try:
        ctx.p.probe([("setsz", 32, "HKLM", product.U, "InstallLocation", r"T:\DroVan")])
        w = ctx.start()
        page = w.page()
        w.click_control(page, L.WELCOME["quick_install"].id)
        answer(ctx, w, SPACE_WELCOME)
        page = w.custom_page(w.page())
        w.set_edit(page, r"T:\Games\DroVan")
        w.click_control(page, L.CUSTOM["install"].id)
        answer(ctx, w, SPACE_BUTTON)
        w.key("Return")
        answer(ctx, w, SPACE_ENTER)
        quit_wizard(ctx, w, page)
        files = os.listdir(os.path.join(mnt, "Games")) if os.path.isdir(
            os.path.join(mnt, "Games")) else []
        ctx.expect(files == [], f"files written to the small drive: {files}")
    finally:
        # The drive can only be unmounted once no Wine process holds it.
        subprocess.run(["wineserver", "-k"], env=ctx.p.env)
        subprocess.run(["umount", mnt])
    s = untouched(ctx, starts=None, cancels=1, quick=0)
    s.keys.pop((32, "HKLM", product.U), None)
    return s, 0


SCENARIOS = [
    ("licence box cleared: quick install and change path refused", licence_box),
    ("unreachable directory at the welcome window", unreachable_welcome),
    ("custom page checks in both forms", custom_checks),
    ("too little free space on a small drive", free_space),
]

if __name__ == "__main__":
    sys.exit(wz.run("wizard checks", SCENARIOS))
