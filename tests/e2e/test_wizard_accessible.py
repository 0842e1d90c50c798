#!/usr/bin/python3
"""The wizard as a screen reader meets it: every window and control read from
another process through AccessibleObjectFromWindow (name, role, state, default
action), a table per window; a quick install and a custom install driven only by
the controls' default actions (accDoDefaultAction, no mouse) reaching the machine
state of the mouse-driven installs; the licence box's state after a mouse click;
the percentage's value against the number on the screen; the messages' texts."""

import os
import sys
import time

import product
import wizard as wz
from msaa import (CHECK_BUTTON, CHECKED, CLIENT, EDITABLE_TEXT, GRAPHIC, INVISIBLE, LINK, LINKED,
                  PROGRESS_BAR, PUSH_BUTTON, READONLY, STATIC_TEXT, TRACKED, UNAVAILABLE)
from wizard import L
from wizard_runs import (TO_GAMES, digits, interactive_install, start_slow_install,
                         wait_progress, walk_folder_browser)

LICENCE_MESSAGE = "您未选择同意许可协议\n请选择同意后才能安装"


def row(place, name, role, states, action):
    return (place, name, role, states, action)


WELCOME_TABLE = [
    row("logo", "云梭国际版 DroVan", GRAPHIC, READONLY, ""),
    row("notice", "全球加速 极速稳定 畅玩海外服", GRAPHIC, READONLY, ""),
    row("quick_install", "快速安装", PUSH_BUTTON, 0, "按下"),
    row("minimise", "最小化", PUSH_BUTTON, 0, "按下"),
    row("close", "关闭", PUSH_BUTTON, 0, "按下"),
    row("licence_box", "已阅读并同意", CHECK_BUTTON, CHECKED, "清除"),
    row("protocol", "许可协议", LINK, LINKED, "跳转"),
    row("change_path", "更改路径", PUSH_BUTTON, 0, "按下"),
]
CUSTOM_TABLE = [
    row("logo", "云梭国际版 DroVan", GRAPHIC, READONLY, ""),
    row("minimise", "最小化", PUSH_BUTTON, 0, "按下"),
    row("close", "关闭", PUSH_BUTTON, 0, "按下"),
    row("install", "下一步", PUSH_BUTTON, 0, "按下"),
    row("browse", "更改路径", PUSH_BUTTON, 0, "按下"),
    row("quicklaunch", "自动创建快捷方式", CHECK_BUTTON, CHECKED, "清除"),
    row("autorun", "开机自动运行", CHECK_BUTTON, CHECKED, "清除"),
    row("back", "返回", PUSH_BUTTON, 0, "按下"),
]
QUIT_TABLE = [
    row("continue", "继续安装", PUSH_BUTTON, 0, "按下"),
    row("quit", "退出安装", PUSH_BUTTON, 0, "按下"),
]
MESSAGE_TABLE = [
    row("ok", "确定", PUSH_BUTTON, 0, "按下"),
]
PROGRESS_TABLE = [
    row("logo", "云梭国际版 DroVan", GRAPHIC, READONLY, ""),
    row("promotion", "全球节点 智能加速 畅玩海外游戏，告别高延迟与掉线", GRAPHIC, READONLY, ""),
    row("percent", "安装进度", PROGRESS_BAR, READONLY, ""),
]


def control(read, places, name):
    """The child of a read window standing at the layout place `name` (the
    change-path button follows the path text, so it is found by id)."""
    place = places[name]
    left, top = read["rect"][0], read["rect"][1]
    for c in read["children"]:
        r = c["rect"]
        if c["id"] == place.id and (name == "change_path" or
                                    (r[0] - left, r[1] - top) == tuple(place.rect[:2])):
            return c
    raise AssertionError(f"no control {name} in {read['class']}:{read['title']}")


def check_table(ctx, read, places, table, window):
    for place, name, role, states, action in table:
        c = control(read, places, place)
        acc = c["acc"]
        got = (acc.get("name"), acc.get("role"), acc.get("state", 0) & TRACKED, acc.get("action"))
        ctx.expect(got == (name, role, states, action),
                   f"{window} {place}: (name, role, state, action) {got}, "
                   f"expected {(name, role, states, action)}")
        ctx.expect(acc.get("location") == c["rect"],
                   f"{window} {place}: location {acc.get('location')}, window rect {c['rect']}")


def find(read, places, name):
    return control(read, places, name)


def acc_of(w, window, places, name):
    return find(w.accessible(window), places, name)["acc"]


def activate(ctx, w, window, places, name, settle=0.6):
    c = find(w.accessible(window), places, name)
    ctx.expect(w.activate(c, settle), f"the default action of {name} was refused")


def message_dialog(ctx, w, text):
    """The message dialog as a reader hears it: its name, the message as the
    system's static text, the OK button; answered through the button's default action."""
    box = w.dialog()
    read = w.accessible(box)
    ctx.expect(read["acc"].get("name") == "云梭国际版安装程序",
               f"message dialog name {read['acc'].get('name')!r}")
    message = [c["acc"] for c in read["children"] if c["id"] == L.MESSAGE["text"].id]
    # The system's own object of the static control: static text on Windows,
    # the generic client role in Wine 8.
    ctx.expect([(m.get("name"), m.get("role") in (STATIC_TEXT, CLIENT)) for m in message] ==
               [(text, True)],
               f"message text as read: {message}")
    check_table(ctx, read, L.MESSAGE, MESSAGE_TABLE, "message")
    activate(ctx, w, box, L.MESSAGE, "ok")
    w.wait_gone(box["hwnd"], "message dialog")


# --- every window as a table --------------------------------------------------------------

def tables(ctx):
    w = ctx.start()
    welcome = w.page()
    default = product.default_dir(ctx.p)
    read = w.accessible(welcome)
    ctx.expect(read["acc"].get("name") == wz.TITLE, f"welcome window name {read['acc']}")
    check_table(ctx, read, L.WELCOME, WELCOME_TABLE, "welcome")
    change = find(read, L.WELCOME, "change_path")["acc"]
    ctx.expect(change.get("description") == default,
               f"the change-path button describes {change.get('description')!r}, not {default!r}")

    # The licence box follows a mouse click both ways.
    for states, action in ((0, "选中"), (CHECKED, "清除")):
        w.click(welcome, wz.WELCOME["licence_box"])
        acc = acc_of(w, welcome, L.WELCOME, "licence_box")
        ctx.expect((acc["state"] & CHECKED, acc["action"]) == (states, action),
                   f"licence box after a click: state {acc['state']:#x}, action {acc['action']!r}")

    # The quit dialog: its name is its question; the welcome window's buttons are
    # unavailable beneath it and refuse their action.
    activate(ctx, w, welcome, L.WELCOME, "close")
    quit = w.dialog()
    read = w.accessible(quit)
    ctx.expect(read["acc"].get("name") == "您确定取消安装云梭国际版吗？",
               f"quit dialog name {read['acc'].get('name')!r}")
    check_table(ctx, read, L.QUIT, QUIT_TABLE, "quit")
    under = find(w.accessible(welcome), L.WELCOME, "quick_install")
    ctx.expect(under["acc"]["state"] & UNAVAILABLE, f"quick install under the quit dialog: {under['acc']}")
    ctx.expect(not w.activate(under), "quick install took its action under the quit dialog")
    activate(ctx, w, quit, L.QUIT, "continue")
    w.wait_gone(quit["hwnd"], "quit dialog")

    # The licence box cleared through its default action: both buttons tell why not.
    activate(ctx, w, welcome, L.WELCOME, "licence_box")
    ctx.expect(not acc_of(w, welcome, L.WELCOME, "licence_box")["state"] & CHECKED,
               "the licence box's default action did not clear it")
    for button in ("quick_install", "change_path"):
        activate(ctx, w, welcome, L.WELCOME, button)
        message_dialog(ctx, w, LICENCE_MESSAGE)
    activate(ctx, w, welcome, L.WELCOME, "licence_box")

    # The custom page, the path box labelled, its value the path.
    activate(ctx, w, welcome, L.WELCOME, "change_path")
    page = custom_page(w)
    read = w.accessible(page)
    check_table(ctx, read, L.CUSTOM, CUSTOM_TABLE, "custom")
    edit = [c["acc"] for c in read["children"] if c["id"] == L.CUSTOM["path_edit"].id]
    ctx.expect([(e.get("name"), e.get("role"), e.get("value")) for e in edit] ==
               [("安装路径", EDITABLE_TEXT, default)], f"the path box as read: {edit}")
    # Hidden behind the page, the welcome window's controls say so.
    hidden = find(w.accessible(welcome), L.WELCOME, "quick_install")["acc"]
    ctx.expect(hidden["state"] & INVISIBLE, f"quick install while the custom page shows: {hidden}")

    # Quit: close, then the quit dialog's quit button; the process ends with 0.
    activate(ctx, w, page, L.CUSTOM, "close")
    quit = w.dialog()
    activate(ctx, w, quit, L.QUIT, "quit")
    return None, w.wait_exit(30)


def custom_page(w):
    page = w.wait_for(lambda x: x["title"] == wz.TITLE and x.get("alpha", 255) == 255 and any(
        c["class"].lower() == "edit" for c in x["children"]), "custom page")
    time.sleep(0.3)
    return page


# --- installs without the mouse -------------------------------------------------------------

def follow_progress(ctx, w):
    """The progress page read as a reader reads it while the picture is taken:
    every stable value shows as many digits as the picture, one value one
    picture, and the values never go down. Ends at the finish window."""
    progress = wait_progress(ctx, w)
    w.wait_for(lambda x: x["hwnd"] == progress["hwnd"] and x.get("alpha", 255) == 255,
               "progress page faded in")
    check_table(ctx, w.accessible(progress), L.PROGRESS, PROGRESS_TABLE, "progress")
    pictures, values = {}, []
    deadline = time.monotonic() + 90
    while len(values) < 3 and time.monotonic() < deadline:
        before = acc_of(w, progress, L.PROGRESS, "percent")["value"]
        img = ctx.shot("accessible-progress", progress)
        after = acc_of(w, progress, L.PROGRESS, "percent")["value"]
        if before == "100%" or after == "100%":
            break
        if before != after or not before:
            continue  # the number moved while the picture was taken
        values.append(int(before.rstrip("%")))
        crop = img.crop(L.PROGRESS["percent"].rect).tobytes()
        ctx.expect(digits(img) == len(before) - 1,
                   f"value {before!r} against {digits(img)} digits on the screen")
        ctx.expect(pictures.setdefault(before, crop) == crop,
                   f"value {before!r} read with two different pictures")
    ctx.expect(len(values) == 3 and values == sorted(values) and len(set(pictures.values())) ==
               len(pictures), f"values read {values}")
    return finish(ctx, w)


def finish(ctx, w):
    """The finish window, read the moment it shows: a reader announces its name."""
    fin = w.accessible(None, wait=wz.FINISH_SIZE + (150,))
    ctx.expect(fin["acc"].get("name") == "安装完成 正在启动云梭国际版…",
               f"finish window name {fin['acc'].get('name')!r}")
    return w.wait_exit(60)


def quick_install(ctx):
    # A slow worker: the page holds at 94 % long enough to read it a few times.
    w, d = start_slow_install(ctx)
    welcome = w.page()
    activate(ctx, w, welcome, L.WELCOME, "quick_install")
    rc = follow_progress(ctx, w)
    return interactive_install(ctx, d, quick=True, shortcuts=True, autorun=False), rc


def custom_install(ctx):
    os.makedirs(ctx.p.unix(r"C:\Games"))
    w = ctx.start()
    welcome = w.page()
    activate(ctx, w, welcome, L.WELCOME, "licence_box")
    activate(ctx, w, welcome, L.WELCOME, "change_path")
    message_dialog(ctx, w, LICENCE_MESSAGE)
    activate(ctx, w, welcome, L.WELCOME, "licence_box")
    ctx.expect(acc_of(w, welcome, L.WELCOME, "licence_box")["state"] & CHECKED,
               "the licence box's default action did not tick it again")
    activate(ctx, w, welcome, L.WELCOME, "change_path")
    page = custom_page(w)

    # The folder browser is the system's own dialog: it has the keyboard focus and
    # is walked with the keys, as a reader's user walks it.
    activate(ctx, w, page, L.CUSTOM, "browse")
    walk_folder_browser(ctx, w, page, TO_GAMES)
    d = r"C:\Games\DroVan_Intl"
    edit = [c["acc"] for c in w.accessible(page)["children"]
            if c["id"] == L.CUSTOM["path_edit"].id]
    ctx.expect([e.get("value") for e in edit] == [d], f"the path box after browsing: {edit}")

    activate(ctx, w, page, L.CUSTOM, "quicklaunch")
    acc = acc_of(w, page, L.CUSTOM, "quicklaunch")
    ctx.expect((acc["state"] & CHECKED, acc["action"]) == (0, "选中"),
               f"quick-launch box after its default action: {acc}")
    activate(ctx, w, page, L.CUSTOM, "install")
    wait_progress(ctx, w)
    rc = finish(ctx, w)
    return interactive_install(ctx, d, quick=False, shortcuts=False, autorun=True), rc


SCENARIOS = [
    ("every window as a table: welcome, quit, message, custom; the licence box after clicks",
     tables),
    ("quick install by default actions; the percentage follows the picture", quick_install),
    ("custom install by default actions: licence box off and on, browse, options, install",
     custom_install),
]

if __name__ == "__main__":
    sys.exit(wz.run("the wizard through a screen reader", SCENARIOS))
