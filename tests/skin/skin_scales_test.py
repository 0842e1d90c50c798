#!/usr/bin/python3
"""The skin pictures drawn for every display scale (resources/skin/<pct>/) are
the 96-DPI pictures drawn again, not enlarged: each has the size the windows
cut it at (N frames of S(w) x S(h), S(v) = (v * pct + 50) // 100), the format
of its 96-DPI picture, the base colour exactly where the 96-DPI picture has a
flat area of it, edges as sharp as at 96 DPI, and the dialog outline inside
the dialog's scaled window region. The resource script names every picture
under its id, and the generator reproduces every file.

    tests/skin/skin_scales_test.py --source .
"""
import argparse
import os
import re
import subprocess
import sys
import tempfile
import unittest

from PIL import Image

SOURCE = None
# From the skin table (controls/skin.table), which the generator and the product
# read too; main() fills them in.
SCALES = ()  # every scale but 100 %
IDS = ()
# Frames side by side in each picture (button strips: normal, hover; the
# check marks: empty, ticked).
FRAMES = {}
BASE = None
# The window region of the message and quit dialogs (picture 215), 96-DPI
# window coordinates.
DIALOG_REGION = ()
# The generator's whole run is checked only while it stays this fast.
REGENERATE_ALL_SECONDS = 60


def S(v, pct):
    return (v * pct + 50) // 100


def skin_path(n, pct=100, root=None):
    root = root or os.path.join(SOURCE, "resources", "skin")
    return os.path.join(root, "%d.png" % n) if pct == 100 else os.path.join(root, str(pct),
                                                                          "%d.png" % n)


def png_header(path):
    """(colour type, bit depth, has a transparency table) from the file itself."""
    with open(path, "rb") as f:
        data = f.read()
    assert data[:8] == b"\x89PNG\r\n\x1a\n", path
    return data[25], data[24], b"tRNS" in data[:data.find(b"IDAT")]


def opaque_rgb(path):
    """The picture as the program sees it decoded without alpha: a transparent
    palette entry shows the colour it carries."""
    with Image.open(path) as img:
        return img.convert("RGB")


def alpha(path):
    return Image.open(path).convert("RGBA").getchannel("A")


def scaled_centre(v, frame_w, frames_of, pct):
    """The scaled pixel at the middle of 96-DPI pixel v of a strip."""
    f, x = divmod(v, frame_w) if frames_of else (0, v)
    start = f * S(frame_w, pct) if frames_of else 0
    return start + (S(x, pct) + S(x + 1, pct) - 1) // 2


def flat_base_points(rgb, step=3, margin=2):
    """Points of a 96-DPI picture whose whole (2 margin + 1)-square is the base colour."""
    w, h = rgb.size
    px = rgb.load()
    points = []
    for y in range(margin, h - margin, step):
        for x in range(margin, w - margin, step):
            if all(px[x + dx, y + dy] == BASE for dx in range(-margin, margin + 1)
                   for dy in range(-margin, margin + 1)):
                points.append((x, y))
    return points


def region_mask(points, w, h):
    """The pixels a polygon region of the window takes in: those whose centre
    lies inside (the regions here are convex)."""
    rows = []
    edges = list(zip(points, points[1:] + points[:1]))
    for y in range(h):
        yc = y + 0.5
        xs = []
        for (x0, y0), (x1, y1) in edges:
            if (y0 <= yc < y1) or (y1 <= yc < y0):
                xs.append(x0 + (yc - y0) * (x1 - x0) / (y1 - y0))
        lo, hi = (min(xs), max(xs)) if xs else (0, 0)
        rows.append([lo < x + 0.5 < hi for x in range(w)])
    return rows


def scaled_region(region, pct):
    return [(S(x, pct), S(y, pct)) for x, y in region]


def rise(profile):
    """How many samples of a profile across one edge lie between its 10 % and
    90 % levels: the width of the edge in pixels, less one."""
    lo, hi = min(profile), max(profile)
    a, b = lo + (hi - lo) * 0.1, hi - (hi - lo) * 0.1
    return sum(1 for v in profile if a < v < b)


class Sizes(unittest.TestCase):
    def test_every_picture_at_every_scale_has_its_frames_scaled(self):
        for n in IDS:
            with Image.open(skin_path(n)) as img:
                w, h = img.size
            frames = FRAMES.get(n, 1)
            self.assertEqual(w % frames, 0, n)
            for pct in SCALES:
                with self.subTest(id=n, pct=pct):
                    path = skin_path(n, pct)
                    self.assertTrue(os.path.isfile(path), path)
                    # the track column is stretched: it stays one pixel wide
                    width = 1 if n == 219 else frames * S(w // frames, pct)
                    with Image.open(path) as img:
                        self.assertEqual(img.size, (width, S(h, pct)))


class Formats(unittest.TestCase):
    def test_every_picture_keeps_its_format(self):
        for n in IDS:
            expected = png_header(skin_path(n))
            for pct in SCALES:
                with self.subTest(id=n, pct=pct):
                    self.assertEqual(png_header(skin_path(n, pct)), expected)

    def test_transparent_entries_carry_the_colour_beneath(self):
        for n in IDS:
            img = Image.open(skin_path(n))
            if "transparency" not in img.info:
                continue
            under = tuple(img.getpalette()[img.info["transparency"] * 3:][:3])
            for pct in SCALES:
                with self.subTest(id=n, pct=pct):
                    scaled = Image.open(skin_path(n, pct))
                    t = scaled.info["transparency"]
                    self.assertEqual(tuple(scaled.getpalette()[t * 3:t * 3 + 3]), under)

    def test_the_right_end_cap_is_opaque(self):
        for pct in (100,) + SCALES:
            self.assertEqual(alpha(skin_path(220, pct)).getextrema(), (255, 255), pct)

    def test_colour_keyed_pictures_hold_no_pure_white(self):
        # the check marks and the bar's right end are copied with white as the key
        for n in (208, 220):
            for pct in (100,) + SCALES:
                with self.subTest(id=n, pct=pct):
                    colours = opaque_rgb(skin_path(n, pct)).getcolors(1 << 20)
                    self.assertNotIn((255, 255, 255), [c for _, c in colours])


class Runner(unittest.TestCase):
    def test_the_three_runner_frames_differ_at_every_scale(self):
        for pct in (100,) + SCALES:
            frames = [opaque_rgb(skin_path(n, pct)).tobytes() for n in (221, 222, 223)]
            self.assertEqual(len(set(frames)), 3, pct)


class BaseColour(unittest.TestCase):
    def test_flat_base_areas_stay_exactly_the_base_colour(self):
        checked = 0
        for n in IDS:
            rgb = opaque_rgb(skin_path(n))
            frames = FRAMES.get(n, 1)
            frame_w = rgb.size[0] // frames
            points = flat_base_points(rgb)
            for pct in SCALES:
                scaled = opaque_rgb(skin_path(n, pct)).load()
                wrong = [(x, y) for x, y in points
                         if scaled[scaled_centre(x, frame_w, frames > 1, pct),
                                   scaled_centre(y, 0, False, pct)] != BASE]
                checked += len(points)
                self.assertEqual(wrong[:5], [], "picture %d at %d %%" % (n, pct))
        self.assertGreater(checked, 10000)

    def test_controls_sit_on_the_base_colour_of_the_page(self):
        # the banner, the quick-install button and the check box of the welcome
        # page, the dialog buttons on the dialog background
        for n, rect in ((201, (155, 118, 395, 144)), (201, (210, 200, 344, 238)),
                        (201, (16, 368, 29, 381)), (215, (70, 80, 232, 106)),
                        (215, (70, 100, 232, 126))):
            for pct in (100,) + SCALES:
                img = opaque_rgb(skin_path(n, pct))
                l, t, r, b = (S(v, pct) for v in rect)
                colours = img.crop((l, t, r, b)).getcolors(1 << 16)
                self.assertEqual(colours, [((r - l) * (b - t), BASE)], (n, pct, rect))


class Sharpness(unittest.TestCase):
    def edges(self, pct, upscale=False):
        """Widths of two strong edges: the quick-install button's top edge
        (alpha down its middle column) and the dialog outline's inner edge
        (brightness along its middle row). With upscale, of the 96-DPI
        pictures enlarged to the scale instead."""
        def load(n):
            img = Image.open(skin_path(n, 100 if upscale else pct)).convert("RGBA")
            if upscale:
                img = img.resize((S(img.size[0], pct), S(img.size[1], pct)), Image.BICUBIC)
            return img

        button = load(206).getchannel("A")
        top = [button.getpixel((S(67, pct), y)) for y in range(S(6, pct))]
        dialog = load(215).convert("L")
        inner = [dialog.getpixel((x, S(75, pct))) for x in range(S(4, pct))]
        return rise(top), rise(inner)

    # An edge rises within two pixels, as at 96 DPI; enlarged it takes three or four.
    SHARP = 1

    def test_edges_are_as_sharp_as_at_96_dpi(self):
        for pct in (100,) + SCALES:
            for edge, width in zip(("button", "dialog"), self.edges(pct)):
                self.assertLessEqual(width, self.SHARP, (edge, pct))

    def test_an_enlarged_96_dpi_picture_would_fail(self):
        for pct in (200, 250):
            for edge, width in zip(("button", "dialog"), self.edges(pct, upscale=True)):
                self.assertGreater(width, self.SHARP, (edge, pct))

    def test_the_label_is_drawn_at_the_larger_size(self):
        def label_box(pct):
            img = Image.open(skin_path(206, pct)).convert("L")
            frame = img.crop((0, 0, img.size[0] // 2, img.size[1]))
            return frame.point(lambda v: 255 if v >= 250 else 0).getbbox()
        # within two 96-DPI pixels of the scaled size: glyphs are hinted per size
        l, t, r, b = label_box(100)
        for pct in SCALES:
            sl, st, sr, sb = label_box(pct)
            self.assertLessEqual(abs((sr - sl) - S(r - l, pct)), S(2, pct), pct)
            self.assertLessEqual(abs((sb - st) - S(b - t, pct)), S(2, pct), pct)


class Regions(unittest.TestCase):
    def test_dialog_outline_fills_the_scaled_window_region(self):
        for pct in (100,) + SCALES:
            w, h = S(300, pct), S(150, pct)
            shape = region_mask(scaled_region(DIALOG_REGION, pct), w, h)
            a = alpha(skin_path(215, pct)).load()
            wrong = [(x, y) for y in range(h) for x in range(w) if (a[x, y] >= 128) != shape[y][x]]
            self.assertEqual(wrong[:5], [], pct)


class ResourceScript(unittest.TestCase):
    def test_every_picture_has_its_id(self):
        with open(os.path.join(SOURCE, "resources", "skin.rc"), encoding="ascii") as f:
            text = f.read()
        self.assertIn("\nLANGUAGE 4, 2\n", text)
        entries = re.findall(r'^(\d+) PNG "([^"]+)"$', text, re.M)
        expected = [(str(n), "skin/%d.png" % n) for n in IDS]
        for pct in SCALES:
            expected += [(str(pct * 100 + n - 200), "skin/%d/%d.png" % (pct, n)) for n in IDS]
        self.assertEqual(sorted(entries), sorted(expected))
        for _, path in entries:
            self.assertTrue(os.path.isfile(os.path.join(SOURCE, "resources", path)), path)


class Reproducible(unittest.TestCase):
    def test_the_generator_reproduces_every_file(self):
        with tempfile.TemporaryDirectory() as tmp:
            out = os.path.join(tmp, "skin")
            rc = os.path.join(tmp, "skin.rc")
            subprocess.run([sys.executable, os.path.join(SOURCE, "tools", "gen_skin.py"), out, rc],
                           check=True, timeout=REGENERATE_ALL_SECONDS * 3)
            with open(rc, "rb") as a, open(os.path.join(SOURCE, "resources", "skin.rc"),
                                           "rb") as b:
                self.assertEqual(a.read(), b.read())
            for pct in (100,) + SCALES:
                for n in IDS:
                    with self.subTest(id=n, pct=pct):
                        with open(skin_path(n, pct, out), "rb") as a, \
                                open(skin_path(n, pct), "rb") as b:
                            self.assertTrue(a.read() == b.read(), "%d at %d %% differs" % (n, pct))


def main():
    global SOURCE
    parser = argparse.ArgumentParser()
    parser.add_argument("--source", required=True)
    args, rest = parser.parse_known_args()
    SOURCE = os.path.abspath(args.source)
    global SCALES, IDS, FRAMES, BASE, DIALOG_REGION
    sys.path.insert(0, os.path.join(SOURCE, "tools"))
    from skin import table
    skin = table.parse(os.path.join(SOURCE, "controls", "skin.table"))
    SCALES = skin.scales[1:]
    IDS = tuple(skin.images.values())
    FRAMES = skin.frames
    BASE = skin.colours["base"]
    DIALOG_REGION = skin.regions["dialog"]
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()
