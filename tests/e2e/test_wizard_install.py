#!/usr/bin/python3
"""The interactive installer from start to finished install, driven by real mouse
and keyboard input: quick install, custom install with the options cleared and
set (install button and Enter), the way back to the welcome window, and the
custom page opened and left again and again (60 times: about 3.5 minutes) before
an install through it."""

import os
import sys
import time

import product
import wizard as wz
from machine import ABSENT, ExitCode
from wizard import ACCENT, BASE, CUSTOM, L, WELCOME, near
from wizard_runs import finish, interactive_install

def quick_install(ctx):
    w = ctx.start()
    page = w.page()
    time.sleep(1.0)
    img = ctx.shot("wizard-welcome", page)
    ctx.expect(near(img.getpixel(WELCOME["quick"]), ACCENT, 70),
               f"quick-install button colour {img.getpixel(WELCOME['quick'])}")
    ctx.expect(near(img.getpixel((450, 250)), BASE, 25),
               f"page background colour {img.getpixel((450, 250))}")
    w.click(page, WELCOME["quick"])
    rc = finish(ctx, w, shots=True)
    d = product.default_dir(ctx.p)
    return interactive_install(ctx, d, quick=True, shortcuts=True, autorun=False), rc


def custom_cleared(ctx):
    w = ctx.start()
    page = w.custom_page(w.page())
    img = ctx.shot("wizard-custom", page)
    # The path box: white behind the text, the text in its dark blue-grey.
    box = L.CUSTOM["path_edit"].rect
    blank = (box[2] - 7, (box[1] + box[3]) // 2)
    ctx.expect(img.getpixel(blank) == (255, 255, 255), f"path box background {img.getpixel(blank)}")
    ctx.expect(any(near(img.getpixel((x, y)), (41, 57, 85), 30)
                   for x in range(120, 220) for y in range(155, 172)),
               "no path text of colour RGB(41,57,85) in the path box")
    d = r"C:\Custom Games\DroVan"
    # The button form drops a trailing "\" before its checks as well.
    w.set_edit(page, d + "\\")
    w.click(page, CUSTOM["quicklaunch"])
    w.click(page, CUSTOM["autorun"])
    w.click(page, CUSTOM["install"])
    rc = finish(ctx, w)
    return interactive_install(ctx, d, quick=False, shortcuts=False, autorun=False), rc


def custom_enter_both_set(ctx):
    w = ctx.start()
    page = w.custom_page(w.page())
    # A trailing "\" is dropped before the checks.
    w.set_edit(page, "C:\\Enter Dir\\DroVan\\")
    w.key("Return", settle=0.3)
    rc = finish(ctx, w)
    d = r"C:\Enter Dir\DroVan"
    return interactive_install(ctx, d, quick=False, shortcuts=True, autorun=True), rc


def back_to_welcome(ctx):
    w = ctx.start()
    welcome = w.page()
    page = w.custom_page(welcome)
    # Move the page away from where the welcome window stood, then leave a
    # directory of its own in targetDir (every start of the install writes it, even one
    # refused by a check).
    w.drag(page, (300, 320), (-120, -90))
    page = w.page()
    w.set_edit(page, r"C:\a:b")
    w.click_control(page, L.CUSTOM["install"].id)
    dlg = w.dialog()
    ctx.expect(wz.dialog_text(dlg).startswith("安装路径存在非法字符串"),
               f"unexpected message {wz.dialog_text(dlg)!r}")
    w.click(dlg, wz.DIALOG_ONE["continue"])
    w.wait_gone(dlg["hwnd"], "illegal-character message")
    w.click(page, CUSTOM["back"], settle=1.5)
    back = w.wait_for(lambda x: x["title"] == wz.TITLE and x.get("alpha", 255) == 255 and not any(
        c["class"].lower() == "edit" for c in x["children"]), "welcome window again")
    ctx.expect(back["rect"] == page["rect"],
               f"welcome window at {back['rect']}, custom page stood at {page['rect']}")
    ctx.expect(not any(c["class"].lower() == "edit" for x in w.windows() for c in x["children"]),
               "custom page still on the screen after back")
    ctx.expect(not any(product.is_program("eventpost.exe")(e) for e in ctx.p.journal()),
               "an install started before quick install was pressed")
    # Quick install now installs into the welcome window's own directory.
    w.click(back, WELCOME["quick"])
    rc = finish(ctx, w)
    d = product.default_dir(ctx.p)
    return interactive_install(ctx, d, quick=True, shortcuts=True, autorun=False), rc


# --- the custom page opened again and again --------------------------------------------

SKIN = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "resources", "skin")
# The check boxes' frame as the pages open: every box ticked.
TICKED = 1


def picture(image_id, frame=0):
    """One frame of a 96-DPI skin picture, RGBA."""
    from PIL import Image
    img = Image.open(os.path.join(SKIN, f"{image_id}.png")).convert("RGBA")
    width = img.width // L.IMAGE_FRAMES[image_id]
    return img.crop((width * frame, 0, width * (frame + 1), img.height))


def picture_errors(shot, window, places, what):
    """Where a window's screenshot does not show its pictures at their layout
    places: every opaque pixel of each picture (frame 0, a ticked check box's
    mark) must be on the screen in its colour, but where a control lies over a
    drawn area; and the page background wherever no control or drawn area lies.
    A control the window places by what it shows (the change-path button) is
    looked for where the window read says it is."""
    errors = []
    ox, oy = window["rect"][:2]
    where = {}
    for name, place in places.items():
        left, top, right, bottom = place.rect
        found = [c["rect"] for c in window["children"] if c["id"] == place.id]
        if name == "change_path" and len(found) == 1:
            left, top, right, bottom = (found[0][0] - ox, found[0][1] - oy,
                                        found[0][2] - ox, found[0][3] - oy)
        where[name] = (left, top, right, bottom)
    controls = [where[n] for n, place in places.items() if place.id != -1]
    for name, place in places.items():
        if not place.image:
            continue
        left, top = where[name][:2]
        pic = picture(place.image, TICKED if place.image == L.IMAGES["check_marks"] else 0)
        # A check box draws its mark one pixel down, its label beside it.
        top += 1 if place.image == L.IMAGES["check_marks"] else 0
        opaque = wrong = 0
        for y in range(pic.height):
            for x in range(pic.width):
                r, g, b, a = pic.getpixel((x, y))
                at = (left + x, top + y)
                if a < 255 or (place.id == -1 and any(
                        l <= at[0] < ri and t <= at[1] < bo for l, t, ri, bo in controls)):
                    continue
                opaque += 1
                if not near(shot.getpixel(at), (r, g, b), 6):
                    wrong += 1
        if opaque == 0 or wrong > opaque // 100:
            errors.append(f"{what}: {name} (picture {place.image}) not drawn at its place: "
                          f"{wrong} of {opaque} opaque pixels differ")
    background = picture(L.IMAGES["page_background"]).convert("RGB")
    covered = [(l - 2, t - 2, r + 2, b + 2) for l, t, r, b in where.values()]
    points = [(x, y) for y in range(5, shot.height, 9) for x in range(5, shot.width, 9)
              if not any(l <= x < r and t <= y < b for l, t, r, b in covered)]
    wrong = [p for p in points if not near(shot.getpixel(p), background.getpixel(p), 6)]
    if len(wrong) > len(points) // 50:
        errors.append(f"{what}: the page background differs at {len(wrong)} of {len(points)} "
                      f"points, first {wrong[:5]}")
    return errors


def settled_shot(ctx, w, window, name):
    """The window with the cursor off it (no hover frame), its fades over."""
    w.point_at(window, (-20, -20), rest=0.6)
    return ctx.shot(name, window)


def back_to_welcome_window(w, page, what):
    """Back on the custom page; the welcome window once it is in and the page has
    gone (the page fades out while the welcome window shows again)."""
    w.click(page, CUSTOM["back"], settle=0.2)
    deadline = time.monotonic() + 30
    while time.monotonic() < deadline:
        windows = w.windows()
        welcome = [x for x in windows if x["title"] == wz.TITLE and x.get("alpha", 255) == 255
                   and not any(c["class"].lower() == "edit" for c in x["children"])]
        if welcome and not any(x["hwnd"] == page["hwnd"] for x in windows):
            return welcome[0]
        time.sleep(0.1)
    raise wz.Timeout(f"no welcome window alone after back from {what}")


def differences(a, b, skip):
    """Pixels that differ between two screenshots of one window, outside skip."""
    l, t, r, bo = skip
    return [(x, y) for y in range(a.height) for x in range(a.width)
            if not (l <= x < r and t <= y < bo) and a.getpixel((x, y)) != b.getpixel((x, y))]


OPENINGS = 60


def reopened_custom_page(ctx):
    # Each opening runs the page on a new thread with pictures of its own; the
    # 60th must look as the first, and so must the welcome window it returns to.
    # The path box's caret blinks: its box is left out of the comparison.
    w = ctx.start()
    welcome = w.page()
    time.sleep(1.0)
    welcome_first = settled_shot(ctx, w, welcome, "reopened-welcome-first")
    ctx.errors += picture_errors(welcome_first, welcome, L.WELCOME, "welcome window at the start")
    started = time.monotonic()
    for opening in range(1, OPENINGS + 1):
        page = w.custom_page(welcome)
        if opening == 1:
            custom_first = settled_shot(ctx, w, page, "reopened-custom-first")
            ctx.errors += picture_errors(custom_first, page, L.CUSTOM, "custom page, first opening")
        if opening == OPENINGS:
            break
        welcome = back_to_welcome_window(w, page, f"opening {opening}")
    ctx.p._log.write(f"\n{OPENINGS} openings of the custom page took "
                     f"{time.monotonic() - started:.1f} s\n")
    custom_last = settled_shot(ctx, w, page, "reopened-custom-last")
    ctx.errors += picture_errors(custom_last, page, L.CUSTOM, f"custom page, opening {OPENINGS}")
    edit = L.CUSTOM["path_edit"].rect
    changed = differences(custom_first, custom_last, edit)
    ctx.expect(not changed, f"custom page at opening {OPENINGS} differs from the first at "
               f"{len(changed)} pixels, first {changed[:5]}")
    # The welcome window as the last back left it (it stands where the page stood).
    welcome = back_to_welcome_window(w, page, "the last opening")
    welcome_last = settled_shot(ctx, w, welcome, "reopened-welcome-last")
    ctx.errors += picture_errors(welcome_last, welcome, L.WELCOME,
                                 "welcome window after the openings")
    changed = differences(welcome_first, welcome_last, (0, 0, 0, 0))
    ctx.expect(not changed, f"welcome window after {OPENINGS} openings differs from the first "
               f"at {len(changed)} pixels, first {changed[:5]}")
    # And an install through the page, opened once more.
    page = w.custom_page(welcome)
    w.click(page, CUSTOM["install"])
    rc = finish(ctx, w)
    d = product.default_dir(ctx.p)
    return interactive_install(ctx, d, quick=False, shortcuts=True, autorun=True), rc


def previous_location(ctx):
    # An earlier install registered its directory (with a trailing "\"): the
    # welcome window proposes it, and quick install goes there.
    ctx.p.probe([("setsz", 32, "HKLM", product.U, "InstallLocation", "C:\\Earlier\\DroVan\\")])
    w = ctx.start()
    page = w.page()
    w.click_control(page, L.WELCOME["quick_install"].id)
    rc = finish(ctx, w)
    d = r"C:\Earlier\DroVan"
    return interactive_install(ctx, d, quick=True, shortcuts=True, autorun=False), rc


def overlong_previous_location(ctx):
    # 130 UTF-16 characters do not fit the 260-byte buffer: the default stays.
    long_dir = "C:\\" + "L" * 127
    ctx.p.probe([("setsz", 32, "HKLM", product.U, "InstallLocation", long_dir)])
    w = ctx.start()
    page = w.page()
    w.click_control(page, L.WELCOME["quick_install"].id)
    rc = finish(ctx, w)
    d = product.default_dir(ctx.p)
    s = interactive_install(ctx, d, quick=True, shortcuts=True, autorun=False)
    s.file(long_dir, ABSENT)
    return s, rc


INCOMPLETE = "安装不完整\n请重新运行安装程序\n详情见 C:\\Windows\\install.log"


def held_client(ctx):
    # An earlier install whose client is still held open (it still runs though
    # the user agreed to close it): every other file is new, the page says the
    # install is incomplete and the run ends there (exit 4, as a silent run would),
    # with no finish window claiming a complete install; the product stays
    # registered and linked.
    d = product.default_dir(ctx.p)
    rc0, _ = ctx.p.wine(ctx.installer, ["/s", "x", d.replace(" ", "?"), "0"])
    ctx.expect(rc0 == 1, f"earlier install ended with {rc0}")
    holder = ctx.p.probe_hold(d + "\\drovan.exe", 120000)
    try:
        w = ctx.start()
        page = w.page()
        w.click(page, WELCOME["quick"])
        dlg = w.wait_for(lambda x: wz.size(x) == wz.DIALOG_SIZE, "the incomplete-install message",
                         timeout=90)
        ctx.expect(wz.dialog_text(dlg) == INCOMPLETE, f"message {wz.dialog_text(dlg)!r}")
        buttons = [c for c in dlg["children"] if c["class"] == "DVPngButton"]
        ctx.expect(len(buttons) == 1, f"{len(buttons)} buttons on the message")
        ctx.expect(not any(wz.size(x) == wz.FINISH_SIZE for x in w.windows()),
                   "the finish window came before the message was answered")
        # The finish window would come and go between two reads of the screen.
        finish_watch = w.watch(wz.FINISH_SIZE, 90)
        time.sleep(2)  # the watch is reading the screen before the message goes
        w.click(dlg, wz.DIALOG_ONE["continue"])
        rc = w.wait_exit(90)
        ctx.expect(not finish_watch.seen(), "a finish window after the incomplete message")
    finally:
        holder.kill()
    s = product.incomplete(ctx.p, ctx.build, d, [("drovan.exe", 32)], event=1,
                           present=["drovan.exe"])
    s.exit = ExitCode.kPayloadIncomplete
    s.trees[d][0]["drovan.exe"] = next(e[1:] for e in product.payload(ctx.build)
                                       if e[0].lower() == "drovan.exe")
    s.rule("startinstall", product.is_reporter(ctx.p.facts), 2)
    s.rule("quickinstall", product.is_reporter(ctx.p.facts, "quickinstall"), 1)
    s.rule("event /0 install", product.is_event(d, 0), 1)  # the earlier install
    # The client this run could not write is not this run's to start.
    s.rule("client drovan.exe", product.is_client(d), 0)
    tool = product.ICON_TOOL[ctx.p.lane]
    s.rule(f"icon animation {tool}", product.is_program(tool.lower()), 1)
    s.reporter_copies = None
    s.journal_order = []
    return s, rc


SCENARIOS = [
    ("quick install: welcome, progress, finish, client", quick_install),
    ("custom install, both options cleared, install button, trailing backslash", custom_cleared),
    ("custom install, both options set, Enter, trailing backslash", custom_enter_both_set),
    ("back returns to the welcome window with its own directory", back_to_welcome),
    (f"the custom page opened {OPENINGS} times draws as at its first opening; an install "
     "through it", reopened_custom_page),
    ("quick install into the previous install location", previous_location),
    ("a previous install location of 130 characters is ignored", overlong_previous_location),
    ("quick install with the client held open: the message, the end, no finish window",
     held_client),
]

if __name__ == "__main__":
    sys.exit(wz.run("wizard installs", SCENARIOS))
