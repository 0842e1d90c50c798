#!/usr/bin/python3
"""The wizard of a damaged installer (tests/e2e/damaged_copies.py makes the copies): the
skinned message "安装程序已损坏" / "请重新下载" with one button, before the welcome window
when the check is done by then and at the latest when install is pressed, before any
folder is made; exit code 5, one install.log line, nothing installed. An installer whose
own file cannot be read says that instead (downloading again would not help)."""

import os
import sys
import time

import product
import wizard as wz
from damaged_copies import DAMAGES, damaged_copy
from machine import FAULTS_INSTALLER, faults
from wizard import DIALOG_ONE, L
from wizard_runs import finish, interactive_install, untouched

MESSAGE = "安装程序已损坏\n请重新下载\n详情见 C:\\Windows\\install.log"
UNREADABLE = "无法读取安装程序文件\n请将安装程序复制到本机磁盘后重新运行\n详情见 C:\\Windows\\install.log"
# The test build's first two reads of the check fail (the whole check's and the
# reporter's own, whichever comes first): each stops at its first read, the table's.
READ_FAILS = faults("checkread|1|23", "checkread|2|23")
UNREADABLE_LINE = "installer file not readable: digest table   23\r\n".encode("gbk")


def damaged(name):
    return next(d for d in DAMAGES if d.name == name)


def answer(ctx, w, message=MESSAGE):
    dlg = w.dialog()
    ctx.expect(wz.dialog_text(dlg) == message, f"message {wz.dialog_text(dlg)!r}")
    buttons = [c for c in dlg["children"] if c["class"] == "DVPngButton"]
    ctx.expect(len(buttons) == 1, f"{len(buttons)} buttons on the message")
    w.click(dlg, DIALOG_ONE["continue"])
    rc = w.wait_exit(30)
    ctx.expect(rc == 5, f"exit code after the message: {rc}")
    return rc


def table_before_welcome(ctx):
    # The reporter is checked with the table before it is run: a damaged table is
    # known before the welcome window, which never shows.
    damage = damaged("a byte inside the digest table")
    path, key = damaged_copy(ctx, ctx.p.lane, damage)
    damage.line = ("package damaged: " + damage.logged(ctx.build, key) + "\r\n").encode("gbk")
    w = ctx.start(installer=path)
    dlg = w.dialog()
    ctx.expect(not any(x["title"] == wz.TITLE and wz.size(x) == wz.scaled_size(wz.PAGE_SIZE, 96)
                       for x in w.windows() if x["hwnd"] != dlg["hwnd"]),
               "a wizard page is on the screen with the message")
    rc = answer(ctx, w)
    return untouched(ctx, exit=5, starts=0, quick=0, log=damage.line), rc


def last_byte_at_install(ctx):
    # The check reads to the last byte: said before the welcome window when it is
    # done by then, otherwise when quick install is pressed.
    damage = damaged("the last byte of the last payload file")
    path, key = damaged_copy(ctx, ctx.p.lane, damage)
    damage.line = ("package damaged: " + damage.logged(ctx.build, key) + "\r\n").encode("gbk")
    w = ctx.start(installer=path)
    dialog = wz.scaled_size(wz.DIALOG_SIZE, 96)
    page = wz.scaled_size(wz.PAGE_SIZE, 96)
    first = w.wait_for(lambda x: wz.size(x) == dialog or (x["title"] == wz.TITLE and
                       wz.size(x) == page and x.get("alpha", 255) == 255), "page or message")
    if wz.size(first) == page:
        w.click_control(first, L.WELCOME["quick_install"].id)
    rc = answer(ctx, w)
    return untouched(ctx, exit=5, starts=None, quick=0, log=damage.line), rc


def unreadable(ctx):
    w = ctx.start(installer=os.path.join(ctx.build, FAULTS_INSTALLER), env=READ_FAILS)
    rc = answer(ctx, w, UNREADABLE)
    return untouched(ctx, exit=5, starts=0, quick=0, log=UNREADABLE_LINE), rc


# The test build holds the whole check's verdict back at the moment it has it, until
# the test lets it go (BASE.done).
VERDICT_HELD = r"C:\verdict-held"


def answers_while_verdict_pending(ctx):
    # Quick install pressed while the check's verdict is pending: the welcome window
    # keeps answering, a second press starts nothing more, and once the verdict
    # comes the install runs as any other, once.
    p = ctx.p
    request, done = p.unix(VERDICT_HELD + ".request"), p.unix(VERDICT_HELD + ".done")
    w = ctx.start(installer=os.path.join(ctx.build, FAULTS_INSTALLER),
                  env=faults(f"at|package-judged|1|handshake:{VERDICT_HELD}"))
    page = w.page()
    deadline = time.monotonic() + 60
    while not os.path.exists(request) and time.monotonic() < deadline:
        time.sleep(0.1)
    ctx.expect(os.path.exists(request), "the check never reached its verdict")
    for press in ("first", "second"):
        w.click(page, wz.WELCOME["quick"], settle=1.0)
        ctx.expect(w.answers(page, 5000),
                   f"the welcome window did not answer after the {press} press, the verdict "
                   "pending")
    # The press being handled, the page takes no other action meanwhile.
    w.click_control(page, L.WELCOME["close"].id, settle=1.0)
    shown = w.windows()
    ctx.expect(not any(wz.size(x) == wz.DIALOG_SIZE for x in shown),
               "a dialog came while the verdict was pending")
    ctx.expect(any(x["hwnd"] == page["hwnd"] and x.get("alpha", 255) == 255 for x in shown),
               "the welcome window left before the verdict came")
    ctx.expect(not any(x["title"] == "" and wz.size(x) == wz.PAGE_SIZE for x in shown),
               "a progress page before the verdict came")
    with open(done, "w") as f:
        f.write("done\n")
    rc = finish(ctx, w)
    s = interactive_install(ctx, product.default_dir(p), quick=True, shortcuts=True,
                            autorun=False)
    s.fired = [("at", 1, "package-judged")]
    return s, rc


SCENARIOS = [
    ("the installer's own file cannot be read: that message, not damage, exit 5", unreadable),
    ("damaged digest table: the message before the welcome window, exit 5", table_before_welcome),
    ("damaged last payload byte: the message by quick install, no folder made, exit 5",
     last_byte_at_install),
    ("install pressed while the verdict is pending: the window answers, one install",
     answers_while_verdict_pending),
]

if __name__ == "__main__":
    sys.exit(wz.run("wizard of a damaged installer", SCENARIOS))
