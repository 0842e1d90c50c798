#!/usr/bin/python3
"""Drives controls_test.exe under Wine on a private Xvfb display with real
mouse input (xdotool) and checks what reaches the screen (pixel probes on
screenshots) and what the test window logged (notifications, moves, fades).

  test_controls.py --exe controls_test.exe --skin resources/skin --out build/controls
"""
import argparse
import json
import os
import subprocess
import sys
import time
import unittest

from PIL import Image

# The Wine rig of the end-to-end tests (its Xvfb and a copy of its template prefix),
# their X input and screenshots (wizard.py) and the MSAA names (msaa.py).
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
import winerig  # noqa: E402
import wizard  # noqa: E402
from msaa import (CHECK_BUTTON, CHECKED, GRAPHIC, INVISIBLE, LINK, LINKED,  # noqa: E402
                  PROGRESS_BAR, PUSH_BUTTON, READONLY, TRACKED)

ARGS = None
LAYOUT = None
RIG = None


class Window:
    """controls_test.exe in a prefix of the rig on a private X display: the program
    writes its log inside the prefix (no drive of a rig prefix maps the host)."""

    def __init__(self, name, *args):
        self.display = winerig.Display(private=True).start()
        self.prefix = RIG.prefix(name)
        self.log_path = os.path.join(self.prefix.path, "drive_c", "controls.log")
        self.proc = subprocess.Popen(
            ["wine", winerig.in_prefix(self.prefix.path, ARGS.exe), r"C:\controls.log"]
            + list(args), env=self.prefix.env, stdout=subprocess.DEVNULL,
            stderr=subprocess.DEVNULL)

    def stop(self):
        if self.proc.poll() is None:
            self.proc.kill()
        self.prefix.close()
        self.display.stop()

# The test window's layout (client coordinates), as controls_test.cpp creates it:
# the welcome page's controls from the wizard's layout table, the others here.
QUICK = MINIMISE = CLOSE = CHECK = PROTOCOL = LOGO = NOTICE = None  # set in main()
CHANGE = (380, 280, 453, 304)   # 2003, strip 209, moved there after creation
MISSING = (200, 346, 260, 366)  # 2006, picture 203 does not exist, background drawn
MISSING_FILL = (280, 346, 340, 366)  # 2007, picture 203, no background
WHITE_LABEL = (16, 300, 136, 317)    # 2008, label RGB(255,255,255)
NEAR_WHITE_LABEL = (150, 300, 270, 317)  # 2009, label RGB(250,250,250)
ONE_FRAME = (155, 150, 395, 176)  # 2011, single-frame picture 227 used as a strip
END_CAP = (450, 320, 462, 340)  # picture 220 (5 x 13) in its top-left corner
PERCENT_5 = (25, 240, 82, 280)    # SetPercent(100), then SetPercent(5)
PERCENT_42 = (100, 240, 157, 280)
BACKGROUND_SPOT = (60, 150)  # plain page background, no control

BUTTONS = {}  # id: (rectangle, strip), set in main()

QUIT_BUTTON = (420, 250, 492, 276)  # 2010, strip 216
HIDDEN = (300, 200, 372, 226)  # 2012, strip 217, created hidden

MAGENTA = (255, 0, 255)
BASE = wizard.BASE


def skin(n):
    return Image.open(os.path.join(ARGS.skin, "%d.png" % n)).convert("RGBA")


def frame_of(n, index, width):
    im = skin(n)
    return im.crop((index * width, 0, (index + 1) * width, im.height))


def blend(under, over):
    """What a premultiplied AlphaBlend of `over` onto `under` gives, per pixel."""
    a = over[3]
    return tuple(over[c] * a // 255 + under[c] * (255 - a) // 255 for c in range(3))


def close(a, b, tolerance):
    return all(abs(a[i] - b[i]) <= tolerance for i in range(3))


class Session:
    def __init__(self):
        os.makedirs(ARGS.out, exist_ok=True)
        self.window = Window("controls")
        self.display, self.log_path = self.window.display, self.window.log_path
        self.wait_for(lambda lines: any(l.startswith("ready") for l in lines), 60)
        # Mouse input only once the fade window is through: while its 1 ms
        # timers are due, Wine's hover check for TrackMouseEvent waits behind them.
        self.wait_for(lambda lines: sum(l.startswith("fade ") and "done=1" in l for l in lines) >= 4, 30)
        self.page = self.rect("page")[:2]
        self.background = skin(201).convert("RGB")
        # The pointer starts in the middle of the screen, over the page.
        self.move(BACKGROUND_SPOT)

    def stop(self):
        self.window.stop()

    def lines(self):
        try:
            with open(self.log_path, encoding="utf-8") as f:
                return [l.rstrip("\n") for l in f if l.endswith("\n")]
        except FileNotFoundError:
            return []

    def wait_for(self, predicate, timeout=5.0):
        end = time.time() + timeout
        while time.time() < end:
            lines = self.lines()
            if predicate(lines):
                return lines
            time.sleep(0.05)
        raise AssertionError("timed out; log tail:\n" + "\n".join(self.lines()[-10:]))

    def rect(self, name):
        found = [l for l in self.lines() if l.startswith(name + " ")]
        return tuple(int(v) for v in found[-1].split()[1:5])

    def xdo(self, *args):
        wizard.xdotool(*args, display=self.display.name)

    def screen(self, point):
        return self.page[0] + point[0], self.page[1] + point[1]

    def move(self, point):
        self.xdo("mousemove", *self.screen(point))
        time.sleep(0.05)

    def press(self):
        self.xdo("mousedown", 1)
        time.sleep(0.08)

    def release(self):
        self.xdo("mouseup", 1)
        time.sleep(0.08)

    def click(self, point):
        self.move(point)
        self.press()
        self.release()

    def shot(self, settle=0.35):
        time.sleep(settle)
        return wizard.screen_image(self.display.name)

    def page_pixel(self, image, x, y):
        return image.getpixel((self.page[0] + x, self.page[1] + y))

    def notifications_after(self, count):
        return [l for l in self.lines()[count:] if l.startswith("up ")]


def centre(rect):
    return (rect[0] + rect[2]) // 2, (rect[1] + rect[3]) // 2


def fields(line):
    return dict(part.split("=", 1) for part in line.split()[1:] if "=" in part)


class ControlsTest(unittest.TestCase):
    """Ordered: the window is moved by the drag tests at the end."""

    @classmethod
    def setUpClass(cls):
        cls.s = Session()

    @classmethod
    def tearDownClass(cls):
        cls.s.stop()

    def expected_button(self, rect, strip, frame, no_background=False):
        """The button as it must look: base fill, background section, the
        premultiplied frame blended on top."""
        w, h = rect[2] - rect[0], rect[3] - rect[1]
        picture = frame_of(strip, frame, w)
        out = Image.new("RGB", (w, h))
        for y in range(h):
            for x in range(w):
                under = BASE if no_background else self.s.background.getpixel((rect[0] + x, rect[1] + y))
                over = picture.getpixel((x, y)) if y < picture.height else (0, 0, 0, 0)
                out.putpixel((x, y), blend(under, over))
        return out

    def assert_area(self, image, rect, expected, tolerance=2, what=""):
        w, h = rect[2] - rect[0], rect[3] - rect[1]
        bad = [(x, y) for y in range(h) for x in range(w)
               if not close(self.s.page_pixel(image, rect[0] + x, rect[1] + y),
                            expected.getpixel((x, y)), tolerance)]
        if bad:
            x, y = bad[0]
            self.fail("%s: %d of %d pixels differ; first at %s: screen %s, expected %s" % (
                what, len(bad), w * h, bad[0], self.s.page_pixel(image, rect[0] + x, rect[1] + y),
                expected.getpixel((x, y))))

    def background_of(self, rect):
        return self.s.background.crop(rect)

    def hover_probe(self, button_id, frame):
        rect, strip = BUTTONS[button_id]
        expected = self.expected_button(rect, strip, frame)
        return expected.getpixel((6, (rect[3] - rect[1]) // 2))


    def test_01_placement_centres_page_on_work_area_and_dialog_on_page(self):
        work = self.s.rect("workarea")
        page = self.s.rect("page")
        self.assertEqual(page[2] - page[0], 550)
        self.assertEqual(page[3] - page[1], 400)
        self.assertEqual(page[0], (work[0] + work[2]) // 2 - 275)
        self.assertEqual(page[1], (work[1] + work[3]) // 2 - 200)
        region = self.s.rect("region-centered")
        self.assertEqual(region, (page[0] + 125, page[1] + 125, page[0] + 425, page[1] + 275))

    def test_01_modal_dialog_returns_end_dialog_value(self):
        modal = [fields(l) for l in self.s.lines() if l.startswith("modal ")]
        self.assertEqual(modal, [{"result": "4242", "inside": "0", "after": "1", "window": "0"}])


    def test_02_initial_look_of_every_control(self):
        shot = self.s.shot(0.8)
        shot.crop((self.s.page[0], self.s.page[1], self.s.page[0] + 550, self.s.page[1] + 400)).save(
            os.path.join(ARGS.out, "controls.png"))
        with self.subTest("image buttons show their normal frame on the page background"):
            for button_id, (rect, strip) in BUTTONS.items():
                self.assert_area(shot, rect, self.expected_button(rect, strip, 0),
                                 what="button %d" % button_id)
        with self.subTest("a missing picture leaves the background section, across the footer line"):
            self.assert_area(shot, MISSING, self.background_of(MISSING), 0, "missing picture")
        with self.subTest("a missing picture without background leaves the base fill"):
            self.assert_area(shot, MISSING_FILL, Image.new("RGB", (60, 20), BASE), 0, "fill only")
        with self.subTest("alpha pictures blend onto the page background under them"):
            for rect, n in ((LOGO, LAYOUT.IMAGES["logo"]), (NOTICE, LAYOUT.IMAGES["banner"])):
                w, h = rect[2] - rect[0], rect[3] - rect[1]
                picture = skin(n)
                expected = Image.new("RGB", (w, h))
                for y in range(h):
                    for x in range(w):
                        over = picture.getpixel((x, y)) if x < picture.width and y < picture.height else (0, 0, 0, 0)
                        expected.putpixel((x, y), blend(self.s.background.getpixel((rect[0] + x, rect[1] + y)), over))
                self.assert_area(shot, rect, expected, what="picture %d" % n)
        with self.subTest("the check box starts ticked"):
            mark = frame_of(LAYOUT.IMAGES["check_marks"], 1, 13).convert("RGB")
            self.assert_area(shot, (CHECK[0], CHECK[1] + 1, CHECK[0] + 13, CHECK[1] + 14), mark, 0,
                             "ticked mark")
        with self.subTest("a white label is keyed away, a near-white one shows"):
            label = (WHITE_LABEL[0] + 17, WHITE_LABEL[1], WHITE_LABEL[2], WHITE_LABEL[3])
            self.assert_area(shot, label, self.background_of(label), 0, "white label")
            near = [self.s.page_pixel(shot, x, y)
                    for x in range(NEAR_WHITE_LABEL[0] + 17, NEAR_WHITE_LABEL[2])
                    for y in range(NEAR_WHITE_LABEL[1], NEAR_WHITE_LABEL[3])]
            self.assertGreater(near.count((250, 250, 250)), 20)
        with self.subTest("a keyed picture shows the page where its surface is white"):
            cap = skin(220).convert("RGB")
            expected = self.background_of(END_CAP)
            expected.paste(cap, (0, 0))
            self.assert_area(shot, END_CAP, expected, 0, "end cap")
        with self.subTest("percent numbers are right-aligned and wipe longer numbers"):
            for rect, first_column, name in ((PERCENT_5, 40, "5"), (PERCENT_42, 20, "42")):
                bright = [x for x in range(rect[2] - rect[0]) for y in range(rect[3] - rect[1])
                          if min(self.s.page_pixel(shot, rect[0] + x, rect[1] + y)) > 200]
                self.assertTrue(bright, name)
                self.assertGreaterEqual(min(bright), first_column, name)
                self.assertLess(min(bright), first_column + 12, name)
        with self.subTest("the cut corners of the 300 x 150 dialog show what lies beneath"):
            region = self.s.rect("region")
            at = lambda x, y: shot.getpixel((region[0] + x, region[1] + y))
            self.assertEqual(at(0, 0), MAGENTA)
            self.assertEqual(at(299, 149), MAGENTA)
            self.assertEqual(at(299, 0), MAGENTA)
            self.assertEqual(at(0, 149), MAGENTA)
            self.assertEqual(at(150, 75), skin(215).convert("RGB").getpixel((150, 75)))
            self.assertEqual(at(3, 3), skin(215).convert("RGB").getpixel((3, 3)))


    def test_03_hover_shows_hover_frame_and_leave_normal(self):
        for button_id in (2000, 2002):
            rect, strip = BUTTONS[button_id]
            self.s.move(centre(rect))
            self.assert_area(self.s.shot(), rect, self.expected_button(rect, strip, 1),
                             what="hover %d" % button_id)
            self.s.move(BACKGROUND_SPOT)
            self.assert_area(self.s.shot(), rect, self.expected_button(rect, strip, 0),
                             what="left %d" % button_id)

    def test_04_click_notifies_parent_after_redraw(self):
        for button_id, (rect, _) in BUTTONS.items():
            before = len(self.s.lines())
            self.s.click(centre(rect))
            lines = self.s.wait_for(lambda l: len(self.s_notes(l, before)) >= 1)
            notes = self.s_notes(lines, before)
            self.assertEqual(len(notes), 1, notes)
            f = fields(notes[0])
            self.assertEqual(f["w"], "0")
            self.assertEqual(f["l"], str(button_id))
            self.assertEqual(f["frame"], "1")
            # The button's own surface held the hover frame when the parent
            # handled the notification.
            hover = self.hover_probe(button_id, 1)
            got = int(f["pixel"], 16)
            self.assertTrue(close(((got >> 16) & 255, (got >> 8) & 255, got & 255), hover, 2),
                            "%s vs %s" % (f["pixel"], hover))
            self.s.move(BACKGROUND_SPOT)

    def s_notes(self, lines, before):
        return [l for l in lines[before:] if l.startswith("up ")]

    def test_05_two_quick_clicks_give_two_notifications(self):
        before = len(self.s.lines())
        self.s.move(centre(QUICK))
        self.s.xdo("click", "--repeat", 2, "--delay", 120, 1)
        lines = self.s.wait_for(lambda l: len(self.s_notes(l, before)) >= 2)
        time.sleep(0.3)
        notes = self.s_notes(self.s.lines(), before)
        self.assertEqual([fields(n)["l"] for n in notes], ["2000", "2000"])
        self.s.move(BACKGROUND_SPOT)

    def test_06_press_elsewhere_release_on_button_notifies_only_that_button(self):
        before = len(self.s.lines())
        self.s.move(centre(MINIMISE))
        self.s.press()
        self.s.move(centre(CLOSE))
        self.s.release()
        self.s.wait_for(lambda l: len(self.s_notes(l, before)) >= 1)
        time.sleep(0.3)
        notes = self.s_notes(self.s.lines(), before)
        self.assertEqual([fields(n)["l"] for n in notes], ["2002"])
        self.s.move(BACKGROUND_SPOT)

    def test_07_release_outside_after_press_sends_nothing(self):
        before = len(self.s.lines())
        self.s.move(centre(QUICK))
        self.s.press()
        self.s.move(BACKGROUND_SPOT)
        self.s.release()
        shot = self.s.shot()
        self.assert_area(shot, QUICK, self.expected_button(QUICK, BUTTONS[LAYOUT.WELCOME["quick_install"].id][1], 0), what="after release outside")
        # The release lands on the page itself: the packed cursor position,
        # which is no control id.
        lines = self.s.wait_for(lambda l: len(self.s_notes(l, before)) >= 1)
        notes = self.s_notes(lines, before)
        self.assertEqual(len(notes), 1, notes)
        x, y = BACKGROUND_SPOT
        self.assertEqual(fields(notes[0])["l"], str((y << 16) | x))
        self.assertEqual(fields(notes[0])["w"], "0")

    def test_08_check_box_toggles_before_it_notifies(self):
        empty = frame_of(LAYOUT.IMAGES["check_marks"], 0, 13).convert("RGB")
        ticked = frame_of(LAYOUT.IMAGES["check_marks"], 1, 13).convert("RGB")
        mark = (CHECK[0], CHECK[1] + 1, CHECK[0] + 13, CHECK[1] + 14)
        cases = [("click", "0", empty), ("click", "1", ticked), ("press elsewhere", "0", empty),
                 ("click", "1", ticked)]
        for how, state, look in cases:
            before = len(self.s.lines())
            if how == "click":
                self.s.click(centre(CHECK))
            else:
                self.s.move(centre(MINIMISE))
                self.s.press()
                self.s.move(centre(CHECK))
                self.s.release()
            lines = self.s.wait_for(lambda l: any("l=2004" in n for n in self.s_notes(l, before)))
            note = [n for n in self.s_notes(lines, before) if "l=2004" in n][0]
            self.assertEqual(fields(note)["check"], state, how)
            # A reader reads the state the mark shows, and heard of the change.
            self.assertEqual(int(fields(note)["accstate"], 16) & CHECKED,
                             CHECKED if state == "1" else 0, how)
            self.assertIn("event state 2004", self.s.lines()[before:], how)
            self.assert_area(self.s.shot(), mark, look, 0, "mark after %s" % how)
        self.s.move(BACKGROUND_SPOT)

    def test_08_accessible_table_of_every_control(self):
        """Every control as a screen reader reads it in this process: name (the
        words shown, or in the picture), role, state, default action, value."""
        table = [
            (QUICK, "快速安装", PUSH_BUTTON, 0, "按下", ""),
            (MINIMISE, "最小化", PUSH_BUTTON, 0, "按下", ""),
            (CLOSE, "关闭", PUSH_BUTTON, 0, "按下", ""),
            (CHECK, "已阅读并同意", CHECK_BUTTON, CHECKED, "清除", ""),
            (PROTOCOL, "许可协议", LINK, LINKED, "跳转", ""),
            (LOGO, "云梭国际版 DroVan", GRAPHIC, READONLY, "", ""),
            (NOTICE, "全球加速 极速稳定 畅玩海外服", GRAPHIC, READONLY, "", ""),
            (CHANGE, "更改路径", PUSH_BUTTON, 0, "按下", ""),
            (MISSING, "", PUSH_BUTTON, 0, "按下", ""),
            (MISSING_FILL, "", PUSH_BUTTON, 0, "按下", ""),
            (WHITE_LABEL, "白色标签文字", CHECK_BUTTON, CHECKED, "清除", ""),
            (NEAR_WHITE_LABEL, "近白标签文字", CHECK_BUTTON, CHECKED, "清除", ""),
            (QUIT_BUTTON, "退出安装", PUSH_BUTTON, 0, "按下", ""),
            (ONE_FRAME, "全球加速 极速稳定 畅玩海外服", PUSH_BUTTON, 0, "按下", ""),
            (END_CAP, "", GRAPHIC, READONLY, "", ""),
            # The value is the number the picture shows (checked by test_02's pixels).
            (PERCENT_5, "安装进度", PROGRESS_BAR, READONLY, "", "5%"),
            (PERCENT_42, "安装进度", PROGRESS_BAR, READONLY, "", "42%"),
            (HIDDEN, "继续安装", PUSH_BUTTON, INVISIBLE, "按下", ""),
        ]
        read = {}
        for line in self.s.lines():
            if line.startswith("acc "):
                # "acc <id> <left>,<top> <reading>", the reading as uiprobe.exe writes it
                _, _, place, reading = line.split(" ", 3)
                x, y = place.split(",")
                read[(int(x), int(y))] = json.loads(reading)
        self.assertEqual(len(read), len(table), read)
        for rect, name, role, states, action, value in table:
            got = read.get(rect[:2])
            self.assertIsNotNone(got, rect)
            self.assertEqual(got["hr"], 0, rect)
            self.assertEqual((got["name"], got["role"], got["state"] & TRACKED, got["action"],
                              got["value"]), (name, role, states, action, value), rect)

    def test_08_default_actions_take_the_mouse_path(self):
        """A reader's activation: the check box (off, notified with its new
        state), the link; a picture has no action, a hidden button refuses it;
        the check box once more when its notification came (on again)."""
        done = [l for l in self.s.lines() if l.startswith("do ")]
        self.assertEqual(done, ["do 2004 hr=000000", "do 2005 hr=000000", "do 1000 hr=020003",
                                "do 2012 hr=004005", "do 2004 hr=000000"])
        lines = self.s.lines()
        first = lines.index("ready")
        notes = [fields(l) for l in lines[first:] if l.startswith("up ")][:3]
        self.assertEqual([(n["l"], n.get("check")) for n in notes],
                         [("2004", "0"), ("2005", None), ("2004", "1")])
        self.assertEqual([int(notes[i]["accstate"], 16) & CHECKED for i in (0, 2)], [0, CHECKED])
        # The percentages announced each number they drew.
        self.assertEqual(len([l for l in lines if l == "event value 0"]), 3)

    def test_09_text_button_notifies(self):
        before = len(self.s.lines())
        self.s.click(centre(PROTOCOL))
        lines = self.s.wait_for(lambda l: len(self.s_notes(l, before)) >= 1)
        self.assertEqual(fields(self.s_notes(lines, before)[0])["l"], "2005")
        self.assertEqual(fields(self.s_notes(lines, before)[0])["w"], "0")
        self.s.move(BACKGROUND_SPOT)

    def test_10_single_frame_strip_shows_only_background_when_hovered(self):
        self.s.move(centre(ONE_FRAME))
        self.assert_area(self.s.shot(), ONE_FRAME, self.background_of(ONE_FRAME), 0, "one-frame hover")
        self.s.move(BACKGROUND_SPOT)
        shot = self.s.shot()
        self.assertNotEqual(shot.crop((self.s.page[0] + ONE_FRAME[0], self.s.page[1] + ONE_FRAME[1],
                                       self.s.page[0] + ONE_FRAME[2], self.s.page[1] + ONE_FRAME[3])).tobytes(),
                            self.background_of(ONE_FRAME).tobytes())


    def drag(self, start, dx, dy):
        self.s.move(start)
        self.s.press()
        for k in range(1, 6):
            self.s.xdo("mousemove", self.s.page[0] + start[0] + dx * k // 5,
                       self.s.page[1] + start[1] + dy * k // 5)
            time.sleep(0.05)
        self.s.release()

    def test_11_press_on_picture_drags_the_window(self):
        for start, name in (((100, 30), "logo"), (centre(PERCENT_42), "percent number")):
            moves = len([l for l in self.s.lines() if l.startswith("moved ")])
            old = self.s.page
            self.drag(start, 60, 40)
            self.s.wait_for(lambda l: len([x for x in l if x.startswith("moved ")]) > moves)
            moved = self.s.rect("moved")
            self.assertEqual(moved[:2], (old[0] + 60, old[1] + 40), name)
            self.s.page = moved[:2]

    def test_12_press_on_button_does_not_drag(self):
        moves = len([l for l in self.s.lines() if l.startswith("moved ")])
        before = len(self.s.lines())
        old = self.s.page
        self.drag(centre(QUICK), 60, 40)
        lines = self.s.wait_for(lambda l: len(self.s_notes(l, before)) >= 1)
        time.sleep(0.3)
        self.assertEqual(len([l for l in self.s.lines() if l.startswith("moved ")]), moves)
        self.assertEqual(fields(self.s_notes(lines, before)[-1])["page"], "%d,%d" % old)


    def test_13_fades_set_the_alpha_sequence_and_run_their_end_actions(self):
        lines = self.s.lines()
        ticks = [fields(l) | {"name": l.split()[1]} for l in lines if l.startswith("fade ")]
        by = lambda name: [t for t in ticks if t["name"] == name]
        self.assertEqual([int(t["alpha"]) for t in by("in")], list(range(0, 256, 15)))
        self.assertEqual([int(t["alpha"]) for t in by("out")], list(range(255, -1, -15)))
        self.assertEqual(by("in")[-1]["visible"], "1")
        self.assertEqual(by("out")[-1]["visible"], "0", "the hiding fade hides the window")
        # Two fades sharing one step counter: each ends after fewer than 18
        # of its own ticks, and the last tick of either decides the alpha.
        for name in ("in2", "out2"):
            self.assertLess(len(by(name)), 18, name)
            self.assertEqual([t["done"] for t in by(name)].count("1"), 1, name)
        # The later of the two ticks at step 18 leaves the 8-bit product:
        # 18 x 15 = 270 keeps its low byte 14.
        last = ticks[-1]
        self.assertEqual(last["alpha"], {"in2": "14", "out2": "241"}[last["name"]])


def load_layout(path):
    import importlib.util
    found = importlib.util.spec_from_file_location("wizard_layout", path)
    module = importlib.util.module_from_spec(found)
    found.loader.exec_module(module)
    return module


class MessageWrapTest(unittest.TestCase):
    """The message dialog with a text longer than a line: wrapped at the
    message area's width, centred line by line, cut at its bottom."""

    # Six lines' worth at 16 characters a line: four fit the 65-pixel area.
    TEXT = ("安装路径存在非法字符串，路径名称中不能包含斜杠、冒号、星号、问号、引号、尖括号或竖线，"
            "请换一个文件夹名称以后再试一次，或者选择其它磁盘上的文件夹继续安装。如果仍然无法安装，"
            "请检查磁盘空间和文件夹权限，然后重新启动安装程序。")

    def test_long_text_wraps_inside_the_message_area(self):
        window = Window("message", "--message", self.TEXT)
        display, log = window.display, window.log_path
        try:
            end = time.time() + 60
            work = None
            while time.time() < end and work is None:
                if os.path.exists(log):
                    with open(log, encoding="utf-8") as f:
                        found = [l.split()[2:] for l in f if l.startswith("message workarea")]
                    work = [int(v) for v in found[0]] if found else None
                time.sleep(0.1)
            self.assertIsNotNone(work, "the message dialog did not start")
            time.sleep(3)
            shot = wizard.screen_image(display.name)
            w, h = LAYOUT.SIZES["dialog"]
            left = (work[0] + work[2]) // 2 - w // 2
            top = (work[1] + work[3]) // 2 - h // 2
            dialog = shot.crop((left, top, left + w, top + h))
            dialog.save(os.path.join(ARGS.out, "message-wrap.png"))
            area = LAYOUT.MESSAGE["text"].rect
            top_of_buttons = min(LAYOUT.MESSAGE[b].rect[1] for b in ("ok", "continue", "quit"))
            white = [(x, y) for x in range(w) for y in range(top_of_buttons)
                     if dialog.getpixel((x, y)) == (255, 255, 255)]
            self.assertTrue(white, "no message text")
            xs, ys = [p[0] for p in white], [p[1] for p in white]
            self.assertGreaterEqual(min(xs), area[0])
            self.assertLess(max(xs), area[2])
            self.assertGreaterEqual(min(ys), area[1])
            self.assertLess(max(ys), area[3], "text below the message area")
            rows = sorted(set(ys))
            lines = 1 + sum(1 for a, b in zip(rows, rows[1:]) if b - a > 2)
            self.assertGreaterEqual(lines, 4, "the long text was not wrapped into lines")
            # Centred line by line: the first full line's middle is the area's middle.
            first = [x for x, y in white if y < rows[0] + 12]
            self.assertLessEqual(abs((min(first) + max(first)) // 2 - (area[0] + area[2]) // 2), 8)
        finally:
            window.stop()


def main():
    global ARGS, LAYOUT, RIG, QUICK, MINIMISE, CLOSE, CHECK, PROTOCOL, LOGO, NOTICE
    parser = argparse.ArgumentParser()
    parser.add_argument("--exe", required=True)
    parser.add_argument("--skin", required=True)
    parser.add_argument("--out", required=True)
    parser.add_argument("--layout", required=True, help="generated wizard_layout.py")
    parser.add_argument("--build", required=True, help="build folder of the rig's template prefix")
    parser.add_argument("--probe", required=True, help="probe.exe (the rig reads the template with it)")
    ARGS, rest = parser.parse_known_args()
    RIG = winerig.Rig(ARGS.build, ARGS.probe, "controls")
    LAYOUT = load_layout(ARGS.layout)
    welcome = LAYOUT.WELCOME
    QUICK, MINIMISE, CLOSE = (welcome[n].rect for n in ("quick_install", "minimise", "close"))
    CHECK, PROTOCOL = welcome["licence_box"].rect, welcome["protocol"].rect
    LOGO, NOTICE = welcome["logo"].rect, welcome["notice"].rect
    for name in ("quick_install", "minimise", "close"):
        BUTTONS[welcome[name].id] = (welcome[name].rect, welcome[name].image)
    BUTTONS[welcome["change_path"].id] = (CHANGE, welcome["change_path"].image)
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()
