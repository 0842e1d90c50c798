#!/usr/bin/python3
"""Input the wizard used to take wrongly: a release on a dialog's own surface
taken for a click on the control whose id equals the packed position, double
clicks that started two custom pages or two installs, and a page position
above the screen's top read back as unsigned."""

import sys
import time

import product
import wizard as wz
from wizard import CUSTOM, DIALOG_ONE, L, QUIT, WELCOME
from wizard_runs import finish, interactive_install, untouched

LICENCE = "您未选择同意许可协议\n请选择同意后才能安装"


def still_open(ctx, w, dlg, what):
    ctx.expect(any(x["hwnd"] == dlg["hwnd"] for x in w.windows()), f"{what} closed the dialog")


def cancel_events(ctx):
    return sum(1 for e in ctx.p.journal() if product.is_reporter(ctx.p.facts, "cancelinstall")(e))


def surface_release(ctx):
    w = ctx.start()
    page = w.page()
    w.click_control(page, L.WELCOME["close"].id)
    dlg = w.dialog()
    # The quit dialog's "quit" is id 2 and "continue" id 1: a release at window
    # pixel (2, 0) or (1, 0) packs into the same value as their notifications.
    rows = [("pressed on quit, released at (2, 0)", QUIT["quit"], (2, 0)),
            ("pressed on continue, released at (1, 0)", QUIT["continue"], (1, 0)),
            ("pressed on continue, released on quit", QUIT["continue"], QUIT["quit"])]
    for what, press, release in rows:
        w.press_release(dlg, press, release)
        still_open(ctx, w, dlg, what)
    ctx.expect(cancel_events(ctx) == 0, "the quit dialog reported a cancel without a click")
    w.click(dlg, QUIT["continue"])
    w.wait_gone(dlg["hwnd"], "quit dialog after continue")

    # The message dialog: the same release, the keys, and a drag by its background.
    w.click_control(page, L.WELCOME["licence_box"].id)
    w.click_control(page, L.WELCOME["quick_install"].id)
    msg = w.dialog()
    ctx.expect(wz.dialog_text(msg) == LICENCE, f"message {wz.dialog_text(msg)!r}")
    w.press_release(msg, DIALOG_ONE["continue"], (1, 0))
    still_open(ctx, w, msg, "a release at (1, 0) after a press on continue")
    for keys in (["Escape"], ["Return"], ["alt+F4"]):
        w.key(*keys)
        still_open(ctx, w, msg, keys[0])
    w.drag(msg, (150, 12), (-70, 45))
    moved = w.dialog()
    want = [msg["rect"][0] - 70, msg["rect"][1] + 45, msg["rect"][2] - 70, msg["rect"][3] + 45]
    ctx.expect(moved["rect"] == want, f"message dialog at {moved['rect']} after the drag, "
               f"expected {want}")
    w.click(moved, DIALOG_ONE["continue"])
    w.wait_gone(msg["hwnd"], "message dialog after continue")
    ctx.expect(w.running() and w.page()["hwnd"] == page["hwnd"], "the welcome window went away")

    w.click_control(page, L.WELCOME["close"].id)
    w.click(w.dialog(), QUIT["quit"])
    rc = w.wait_exit(30)
    return untouched(ctx, cancels=1), rc


def custom_pages(w):
    return [x for x in w.windows()
            if x["title"] == wz.TITLE and any(c["class"].lower() == "edit" for c in x["children"])]


def double_clicks(ctx):
    w = ctx.start()
    welcome = w.page()
    w.click(welcome, WELCOME["background"], settle=0.1)
    w.double_click(welcome, wz.control_point(welcome, L.WELCOME["change_path"].id))
    page = w.wait_for(lambda x: x["title"] == wz.TITLE and x.get("alpha", 255) == 255 and any(
        c["class"].lower() == "edit" for c in x["children"]), "custom page")
    time.sleep(3)
    pages = custom_pages(w)
    ctx.expect(len(pages) == 1, f"{len(pages)} custom pages after a double click on change path")
    w.click(page, CUSTOM["back"], settle=1.5)
    back = w.wait_for(lambda x: x["title"] == wz.TITLE and x.get("alpha", 255) == 255 and not any(
        c["class"].lower() == "edit" for c in x["children"]), "welcome window again")
    ctx.expect(not custom_pages(w), "a custom page is still open after back")
    # One install: one quick-install event, one install event, one client start.
    w.double_click(back, WELCOME["quick"])
    rc = finish(ctx, w)
    d = ctx.p.facts["programfiles"] + "\\DroVan_Intl"
    return interactive_install(ctx, d, quick=True, shortcuts=True, autorun=False), rc


def above_the_screen(ctx):
    w = ctx.start()
    page = w.custom_page(w.page())
    # Dragged by the footer to 30 pixels left of and 350 pixels above the
    # screen's corner; the back button stays on the screen.
    press = (300, 390)
    left, top = -30, -350
    w.drag(page, press, (left - page["rect"][0], top - page["rect"][1]))
    page = w.page()
    ctx.expect(page["rect"][:2] == [left, top],
               f"custom page at {page['rect']} after the drag, expected its corner at "
               f"({left}, {top})")
    w.click(page, CUSTOM["back"], settle=1.5)
    back = w.wait_for(lambda x: x["title"] == wz.TITLE and x.get("alpha", 255) == 255 and not any(
        c["class"].lower() == "edit" for c in x["children"]), "welcome window again")
    ctx.expect(back["rect"] == page["rect"],
               f"welcome window back at {back['rect']}, the custom page stood at {page['rect']}")
    # The close button is off the screen: Alt+F4 asks the same question.
    w.key("alt+F4")
    dlg = w.dialog()
    w.click(dlg, QUIT["quit"])
    rc = w.wait_exit(30)
    return untouched(ctx, cancels=1), rc


SCENARIOS = [
    ("a release on a dialog's surface is no click; message dialog keys and drag", surface_release),
    ("double clicks: one custom page, one install", double_clicks),
    ("back from a page standing above and left of the screen", above_the_screen),
]

if __name__ == "__main__":
    sys.exit(wz.run("wizard mends", SCENARIOS))
