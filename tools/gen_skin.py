#!/usr/bin/python3
"""Draws the installer's skin images and the resource script that embeds them.

  resources/skin/201.png .. 230.png          at 100 % (96 DPI)
  resources/skin/<pct>/201.png .. 230.png    at the other scales of controls/skin.table
  resources/skin.rc                          every picture; the one drawn at pct
                                             has the id pct * 100 + (id - 200)

Run with Debian's python3 and PIL:  /usr/bin/python3 tools/gen_skin.py [outdir [rcfile]]
(without rcfile the script goes to outdir/skin.rc, or to resources/skin.rc when
outdir is the default).

The skin's facts (scales, colours, image ids, the words on the pictures, the
dialog region) come from controls/skin.table, which the product and the tests
read too; the work is split by job in tools/skin/: draw.py (primitives),
painters.py (one painter per picture), palette.py (palette reduction, saving,
the resource script).

Dark theme on the base colour with the accent colour of the table.
Every image has the exact size, format and frame layout the controls expect:
button strips hold the normal frame at x 0 and the hover frame next to it.

Every picture is drawn, not enlarged, at each scale: its 96-DPI sizes,
positions, radii, strokes, blurs and font sizes are multiplied by the scale,
so that edges and text are as sharp at 200 % as at 100 %. A frame of w x h
pixels at 96 DPI is S(w) x S(h) at the scale, S(v) = (v * pct + 50) // 100,
the rounding the windows use (MulDiv(v, dpi, 96)); a strip of N frames is
N * S(w) wide, because the controls cut frames at multiples of their own
width. Hand-placed pixel positions (outlines, hairlines, the check box)
take the scaled positions of their 96-DPI points.

Palette images with a transparency table may be decoded with an alpha channel
or as opaque indexed pictures, depending on the platform's decoder. They are
drawn so that both look the same: the transparent palette entry carries the
colour that lies beneath the picture on the page (the page background stays
exactly the base colour wherever such a picture or a dialog button sits), and
the right end cap, which is blended without premultiplication onto the white
colour key, uses no transparent pixel at all. No picture of a colour-keyed
control contains pure white.
"""
import os
import sys

from PIL import Image

from skin.draw import Scale, strip
from skin.painters import (BASE, SKIN, TRACK_BG, back_button, banner, bar_cap, check_marks,
                           dialog_background, finish_background, glyph_button, label, logo,
                           outline_button, page_background, path_frame, primary_button,
                           progress_frame, promotion, runner_frame, secondary_button,
                           track_column)
from skin.palette import resource_script, save_palette, save_quantized, save_rgba


def generate(out, pct):
    """Every picture drawn at `pct` percent into `out` (100 %) or out/<pct>."""
    sc = Scale(pct)
    folder = out if pct == 100 else os.path.join(out, str(pct))
    os.makedirs(folder, exist_ok=True)
    p = lambda name: os.path.join(folder, "%d.png" % SKIN.images[name])

    def button(painter, name, *args, **options):
        """A button strip: the normal frame, then the hover frame, with the
        button's word from the table."""
        return strip([painter(sc, *args[:2], label(name), hover, *args[2:], **options)
                      for hover in (False, True)])

    white = SKIN.colours["colour_key"]
    save_palette(page_background(sc), p("page_background"))
    save_rgba(logo(sc), p("logo"))
    save_palette(strip([glyph_button(sc, "close", False), glyph_button(sc, "close", True)]),
                 p("close"), BASE)
    save_rgba(button(primary_button, "quick_install", 134, 38, 17), p("quick_install"))
    save_palette(strip([glyph_button(sc, "min", False), glyph_button(sc, "min", True)]),
                 p("minimise"), BASE)
    save_quantized(check_marks(sc), p("check_marks"), 64)
    save_rgba(button(outline_button, "change_path", 73, 24), p("change_path"))
    save_rgba(path_frame(sc), p("path_frame"))
    save_rgba(button(secondary_button, "browse", 76, 32), p("browse"))
    save_rgba(button(primary_button, "install", 134, 38, 16, shown_h=36), p("install"))
    save_palette(progress_frame(sc), p("bar_frame"), BASE)
    save_rgba(strip([back_button(sc, False), back_button(sc, True)]), p("back"))
    save_palette(dialog_background(sc), p("dialog_background"), BASE)
    save_rgba(button(secondary_button, "quit_leave", 72, 26, 12), p("quit_leave"))
    save_rgba(button(primary_button, "quit_continue", 72, 26, 12), p("quit_continue"))
    save_palette(bar_cap(sc, False), p("bar_cap_left"), TRACK_BG)
    # 8 bits per index like every other palette picture (GDI+ implementations
    # differ in how they hand back pictures of fewer bits); one colour a row.
    save_quantized(track_column(sc), p("bar_track"), max(16, sc(13)), bits=8)
    # Opaque: the channel colour fills the corners outside the rounding, which
    # is blended onto the colour key.
    cap = Image.new("RGBA", (sc(5), sc(13)), TRACK_BG + (255,))
    cap.alpha_composite(bar_cap(sc, True))
    save_palette(cap, p("bar_cap_right"), white)
    for i in range(3):
        save_quantized(runner_frame(sc, i), p("runner_%d" % i), 128)
    save_rgba(finish_background(sc), p("finish"))
    save_palette(promotion(sc), p("promotion"), BASE)
    save_palette(banner(sc), p("banner"), BASE)
    save_rgba(button(primary_button, "message_continue", 72, 26, 12), p("message_continue"))
    save_rgba(button(secondary_button, "message_quit", 72, 26, 12), p("message_quit"))
    save_rgba(button(primary_button, "message_ok", 72, 26, 12), p("message_ok"))


def main(argv):
    here = os.path.dirname(os.path.abspath(__file__))
    resources = os.path.join(here, "..", "resources")
    out = argv[1] if len(argv) > 1 else os.path.join(resources, "skin")
    rc = argv[2] if len(argv) > 2 else (os.path.join(out, "skin.rc") if len(argv) > 1
                                        else os.path.join(resources, "skin.rc"))
    for pct in SKIN.scales:
        generate(out, pct)
    with open(rc, "w", encoding="ascii", newline="\n") as f:
        f.write(resource_script(SKIN))


if __name__ == "__main__":
    main(sys.argv)
