#!/usr/bin/python3
"""The quit dialog, a running client at the start, and a second instance."""

import os
import shutil
import subprocess
import sys
import time

import product
import winerig
import wizard as wz
import machine
from machine import ABSENT, ExitCode
from wizard import DIALOG_ONE, DIALOG_TWO, L, QUIT
from wizard_runs import digits, untouched

PROMPT = "安装程序检测到国际版云梭正在运行\n是否关闭程序继续安装？"
ALREADY = "云梭国际版安装程序已经在运行\n只能运行一个"
NO_WORKER = "无法开始安装\n请关闭其他程序后重新运行安装程序"
REFUSED = "安装路径不存在\n请设置安装路径"


def quit_dialog(ctx):
    w = ctx.start()
    page = w.page()
    w.click_control(page, L.WELCOME["close"].id)
    dlg = w.dialog()
    time.sleep(0.5)
    img = ctx.shot("wizard-quit", dlg)
    # Cut corners: no corner pixel belongs to the window.
    ctx.expect(dlg.get("regionCorners") == [False, False, False, False],
               f"quit dialog corners in its region: {dlg.get('regionCorners')}")
    ctx.expect(any(img.getpixel((x, 47)) == (255, 255, 255) for x in range(60, 240)),
               "no white question text in the quit dialog")
    for keys in (["Escape"], ["Return"], ["alt+F4"]):
        w.key(*keys)
        ctx.expect(any(x["hwnd"] == dlg["hwnd"] for x in w.windows()),
                   f"{keys[0]} closed the quit dialog")
    w.click(dlg, QUIT["continue"])
    w.wait_gone(dlg["hwnd"], "quit dialog after continue")
    ctx.expect(not any(product.is_reporter(ctx.p.facts, "cancelinstall")(e)
                       for e in ctx.p.journal()), "continue reported a cancel event")
    ctx.expect(w.running(), "the installer ended after continue")
    # Alt+F4 on the page asks the same question; quit ends the process with 0.
    w.click(page, wz.WELCOME["background"], settle=0.2)
    w.key("alt+F4")
    dlg = w.dialog()
    w.click(dlg, QUIT["quit"])
    rc = w.wait_exit(30)
    return untouched(ctx, cancels=1), rc


def client_env(ctx, mark=None):
    """The stand-in client copied out of the payload, started before the installer."""
    src = os.path.join(ctx.build, "payload", "drovan.exe")
    dst = ctx.p.unix(r"C:\client")
    os.makedirs(dst, exist_ok=True)
    shutil.copyfile(src, os.path.join(dst, "drovan.exe"))
    env = dict(ctx.p.env)
    env["DVINSTALL_DROVAN_LIFETIME_MS"] = "120000"
    if mark:
        env["DVINSTALL_DROVAN_MARK"] = mark
    proc = subprocess.Popen(["wine", r"C:\client\drovan.exe"], env=env, stdout=ctx.p._log,
                            stderr=subprocess.STDOUT)
    deadline = time.monotonic() + 30
    while time.monotonic() < deadline:
        if any(e["path"].lower() == r"c:\client\drovan.exe" for e in ctx.p.journal()):
            break
        time.sleep(0.2)
    time.sleep(1.0)
    return proc


def is_client_start(e):
    return e["path"].lower() == r"c:\client\drovan.exe" and not e["note"]


def running_client_yes(ctx):
    client_env(ctx)
    w = ctx.start()
    dlg = w.dialog()
    ctx.expect(wz.dialog_text(dlg) == PROMPT, f"prompt {wz.dialog_text(dlg)!r}")
    ctx.expect(not any(x["title"] == wz.TITLE for x in w.windows()),
               "the welcome window shows before the client question is answered")
    w.click(dlg, DIALOG_TWO["continue"])
    page = w.page()
    time.sleep(1.0)
    closes = [e for e in ctx.p.journal() if e["note"] == "WM_CLOSE 1"]
    ctx.expect(len(closes) == 1, f"client close requests with wParam 1: {len(closes)}")
    w.click_control(page, L.WELCOME["close"].id)
    w.click(w.dialog(), QUIT["quit"])
    rc = w.wait_exit(30)
    s = untouched(ctx, cancels=1)
    s.rule("client started by the test", is_client_start, 1)
    s.rule("client closed", lambda e: e["note"] == "WM_CLOSE 1", 1)
    return s, rc


def running_client_no(ctx):
    client_env(ctx)
    w = ctx.start()
    dlg = w.dialog()
    w.click(dlg, DIALOG_TWO["quit"])
    rc = w.wait_exit(30)
    s = untouched(ctx, cancels=1)
    s.rule("client started by the test", is_client_start, 1)
    s.rule("client closed", lambda e: e["note"].startswith("WM_CLOSE"), 0)
    return s, rc


def look_alike_ignored(ctx):
    client_env(ctx, mark="other")
    w = ctx.start()
    page = w.page()
    ctx.expect(w.no_dialog(), "a window whose mark holds another handle was taken for the client")
    w.click_control(page, L.WELCOME["close"].id)
    w.click(w.dialog(), QUIT["quit"])
    rc = w.wait_exit(30)
    s = untouched(ctx, cancels=1)
    s.rule("client started by the test", is_client_start, 1)
    return s, rc


def second_instance(ctx):
    first = ctx.start()
    page = first.page()
    second = ctx.start()
    dlg = second.wait_for(lambda x: wz.size(x) == wz.DIALOG_SIZE and wz.dialog_text(x) == ALREADY,
                          "already-running message")
    buttons = [c for c in dlg["children"] if c["class"] == "DVPngButton"]
    ctx.expect(len(buttons) == 1, f"{len(buttons)} buttons on the already-running message")
    second.click(dlg, DIALOG_ONE["continue"])
    rc2 = second.wait_exit(30)
    ctx.expect(rc2 == 1, f"second instance exit code {rc2}")
    ctx.expect(first.running() and any(x["hwnd"] == page["hwnd"] for x in first.windows()),
               "the first instance was disturbed")
    # A silent run is not held back by the single-instance guard.
    rc3, _ = ctx.p.wine(ctx.installer, ["/s", "x", r"C:\Silent?Meanwhile", "0"])
    ctx.expect(rc3 == 1, f"silent run meanwhile ended with {rc3}")
    ctx.expect(os.path.exists(ctx.p.unix(r"C:\Silent Meanwhile\drovan.exe")),
               "silent run meanwhile installed nothing")
    first.click_control(page, L.WELCOME["close"].id)
    first.click(first.dialog(), QUIT["quit"])
    rc = first.wait_exit(30)
    ctx.expect(rc == 0, f"first instance exit code {rc}")
    return None, rc


def quick_install_ends_in_message(ctx, w, text, what, timeout, bar_stands=False):
    """Quick install pressed; the one-button message `text` comes, its button is
    pressed and the run ends there: no finish window, neither with the message nor
    after it; the exit code. bar_stands: the message comes as soon as the outcome is
    known, the bar where it stood (below 100 %)."""
    page = w.page()
    w.click(page, wz.WELCOME["quick"])
    dlg = w.wait_for(lambda x: wz.size(x) == wz.DIALOG_SIZE and wz.dialog_text(x) == text,
                     what, timeout=timeout)
    if bar_stands:
        progress = [x for x in w.windows() if x["title"] == "" and wz.size(x) == wz.PAGE_SIZE]
        ctx.expect(len(progress) == 1, f"{len(progress)} progress pages under the message")
        if progress:
            shown = digits(ctx.shot("refused-progress", progress[0]))
            ctx.expect(shown < 3, f"the bar ran to 100 % before the message ({shown} digits)")
    buttons = [c for c in dlg["children"] if c["class"] == "DVPngButton"]
    ctx.expect(len(buttons) == 1, f"{len(buttons)} buttons on the message")
    ctx.expect(not any(wz.size(x) == wz.FINISH_SIZE for x in w.windows()),
               "a finish window with the message")
    # A finish window would come and go between two reads of the screen.
    finish_watch = w.watch(wz.FINISH_SIZE, 60)
    time.sleep(2)  # the watch is reading the screen before the message goes
    w.click(dlg, DIALOG_ONE["continue"])
    rc = w.wait_exit(30)
    ctx.expect(not finish_watch.seen(), "a finish window after the message")
    return rc


def worker_not_started(ctx):
    # The installer built with a worker thread that cannot be started.
    exe = os.path.join(ctx.build, "tests", "DVInstallNoWorker.exe")
    rc_silent, _ = ctx.p.wine(exe, ["/s", "x", r"C:\NoWorker", "0"])
    ctx.expect(rc_silent == ExitCode.kWorkerNotStarted, f"silent run ended with {rc_silent}")
    rc = quick_install_ends_in_message(ctx, ctx.start(installer=exe), NO_WORKER,
                                       "the message of a worker that cannot be started", 30)
    s = product.nothing_installed(ctx.p, product.default_dir(ctx.p), reporter=None)
    s.file(r"C:\NoWorker", ABSENT)
    s.rule("quickinstall", product.is_reporter(ctx.p.facts, "quickinstall"), 1)
    s.reporter_copies = None
    s.exit = ExitCode.kWorkerNotStarted
    return s, rc


def refused_by_worker(ctx):
    # The directory the welcome window accepted cannot be judged when the worker
    # looks at it again before its first step (the test build fails that open with
    # access denied, as for a directory changed in between): the progress page
    # says so and the run ends with 2, as a silent one would; nothing is written.
    exe = os.path.join(ctx.build, machine.FAULTS_INSTALLER)
    d = product.default_dir(ctx.p)
    w = ctx.start(installer=exe, env=machine.faults(f"open|1|5|{d}|after:worker-recheck"))
    rc = quick_install_ends_in_message(ctx, w, REFUSED,
                                       "the message of a directory the worker refused", 60,
                                       bar_stands=True)
    s = product.nothing_installed(ctx.p, d, reporter=None)
    s.rule("quickinstall", product.is_reporter(ctx.p.facts, "quickinstall"), 1)
    s.reporter_copies = None
    s.exit = ExitCode.kTargetRefused
    s.fired = [("open", 1, d)]
    return s, rc


SCENARIOS = [
    ("quit dialog: keys leave it open, continue goes on, quit ends with 0", quit_dialog),
    ("running client, Yes: closed with wParam 1, install goes on", running_client_yes),
    ("running client, No: start and cancel events, no window", running_client_no),
    ("a look-alike mark holding another handle is ignored", look_alike_ignored),
    ("second instance: message, exit 1; a silent run is not blocked", second_instance),
    ("a worker that cannot be started: the progress page says so, exit 3; silent exit 3",
     worker_not_started),
    ("the worker refuses the directory the page accepted: the message, exit 2",
     refused_by_worker),
]

if __name__ == "__main__":
    sys.exit(wz.run("wizard dialogs", SCENARIOS))
