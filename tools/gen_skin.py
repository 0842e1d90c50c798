#!/usr/bin/python3
"""Draws the installer's skin images (resources/skin/201.png .. 230.png).

Run with Debian's python3 and PIL:  /usr/bin/python3 tools/gen_skin.py [outdir]

Dark theme on the base colour RGB(38,38,38) with the accent RGB(92,193,229).
Every image has the exact size, format and frame layout the controls expect:
button strips hold the normal frame at x 0 and the hover frame next to it.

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

from PIL import Image, ImageChops, ImageDraw, ImageFilter, ImageFont

CJK_FONT = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc"
LATIN_BOLD = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"

BASE = (38, 38, 38)
ACCENT = (92, 193, 229)
ACCENT_LIGHT = (128, 212, 240)
ACCENT_DARK = (52, 150, 196)
# The footer keeps the base colour (the check-box mark's cell, which the
# welcome page's footer and the custom page share, is filled with it) and is
# set off by its separator line alone.
FOOTER = BASE
FOOTER_LINE = (50, 50, 50)
TEXT = (240, 240, 240)
MUTED = (166, 166, 166)
TRACK_BG = (26, 26, 26)
# Filled buttons carry white labels: a deeper blue than the accent keeps them
# readable (about 4:1 against white in the middle of the button).
PRIMARY_TOP = (46, 150, 206)
PRIMARY_BOTTOM = (20, 116, 176)
PRIMARY_HOVER_TOP = (62, 166, 220)
PRIMARY_HOVER_BOTTOM = (30, 130, 190)
LABEL_SHADOW = (10, 60, 96)
SS = 4  # supersampling factor for shapes


def font(size, latin=False):
    if latin and os.path.exists(LATIN_BOLD):
        return ImageFont.truetype(LATIN_BOLD, size)
    return ImageFont.truetype(CJK_FONT, size)


def lerp(a, b, t):
    return tuple(int(round(a[i] + (b[i] - a[i]) * t)) for i in range(len(a)))


def vgradient(w, h, top, bottom):
    img = Image.new("RGBA", (w, h))
    d = ImageDraw.Draw(img)
    for y in range(h):
        c = lerp(top, bottom, y / max(1, h - 1))
        d.line([(0, y), (w, y)], fill=c + (255,) if len(c) == 3 else c)
    return img


def rounded_mask(w, h, radius, inset=0):
    """Anti-aliased rounded-rectangle mask, drawn large and scaled down."""
    big = Image.new("L", (w * SS, h * SS), 0)
    ImageDraw.Draw(big).rounded_rectangle(
        [inset * SS, inset * SS, (w - inset) * SS - 1, (h - inset) * SS - 1],
        radius=radius * SS, fill=255)
    return big.resize((w, h), Image.LANCZOS)


def fill_shape(canvas, mask, fill_img, offset=(0, 0)):
    canvas.alpha_composite(Image.composite(fill_img, Image.new("RGBA", fill_img.size, (0, 0, 0, 0)),
                                           mask), offset)


def text_size(fnt, text):
    box = fnt.getbbox(text)
    return box[2] - box[0], box[3] - box[1], box


def draw_centered_text(img, box, text, fnt, fill, dy=0, stroke=0):
    d = ImageDraw.Draw(img)
    w, h, bb = text_size(fnt, text)
    x0, y0, x1, y1 = box
    x = x0 + (x1 - x0 - w) / 2 - bb[0]
    y = y0 + (y1 - y0 - h) / 2 - bb[1] + dy
    d.text((round(x), round(y)), text, font=fnt, fill=fill, stroke_width=stroke, stroke_fill=fill)


def strip(frames):
    w, h = frames[0].size
    out = Image.new(frames[0].mode, (w * len(frames), h))
    for i, f in enumerate(frames):
        out.paste(f, (i * w, 0))
    return out


PROTECTED = (BASE, FOOTER, FOOTER_LINE, TRACK_BG)


def snap_protected(pal, rgb):
    """Quantizing averages colours; the colours that must meet the page
    exactly (the base and the other flat fills) get their palette entry back."""
    present = set(c for _, c in rgb.getcolors(1 << 20))
    palette = pal.getpalette()
    entries = len(palette) // 3
    for colour in PROTECTED:
        if colour not in present:
            continue
        best = min(range(entries), key=lambda i: sum(
            (palette[i * 3 + k] - colour[k]) ** 2 for k in range(3)))
        palette[best * 3:best * 3 + 3] = list(colour)
    pal.putpalette(palette)


def exact_palette(rgb, limit):
    """The image itself as an indexed image when it has at most `limit`
    colours; None otherwise."""
    colours = rgb.getcolors(limit)
    if colours is None:
        return None
    index = {c: i for i, (_, c) in enumerate(colours)}
    pal = Image.new("P", rgb.size)
    flat = []
    for _, c in colours:
        flat += list(c)
    pal.putpalette(flat + [0] * (768 - len(flat)))
    pal.putdata([index[c] for c in rgb.getdata()])
    return pal


def to_palette(img_rgba, transparent_rgb=None, colors=255):
    """Indexed PNG. With transparent_rgb, pixels of alpha < 128 become one
    palette entry of that colour, marked transparent in the tRNS table; the
    other pixels are composited over that colour first."""
    rgba = img_rgba.convert("RGBA")
    under = transparent_rgb if transparent_rgb is not None else BASE
    flat = Image.new("RGBA", rgba.size, under + (255,))
    flat.alpha_composite(rgba)
    rgb = flat.convert("RGB")
    limit = colors if transparent_rgb is not None else 256
    pal = exact_palette(rgb, limit)
    if pal is None:
        pal = rgb.quantize(colors=limit, method=Image.Quantize.MEDIANCUT, dither=Image.Dither.NONE)
        snap_protected(pal, rgb)
    if transparent_rgb is None:
        return pal, None
    palette = pal.getpalette()[:colors * 3]
    tindex = len(palette) // 3
    palette += list(transparent_rgb)
    palette += [0] * (768 - len(palette))
    pal.putpalette(palette)
    alpha = rgba.getchannel("A")
    px = pal.load()
    ap = alpha.load()
    for y in range(pal.size[1]):
        for x in range(pal.size[0]):
            if ap[x, y] < 128:
                px[x, y] = tindex
    return pal, tindex


def save_palette(img, path, transparent_rgb=None):
    pal, tindex = to_palette(img, transparent_rgb)
    if tindex is None:
        pal.save(path, optimize=False)
    else:
        pal.save(path, transparency=tindex, optimize=False)


def save_rgba(img, path):
    img.convert("RGBA").save(path)



def shuttle_mark(size):
    """The product mark: a shuttle (梭) shape, a slanted double-pointed leaf
    in the accent gradient with a light streak through it."""
    s = size * SS
    grad = vgradient(s, s, ACCENT_LIGHT, ACCENT_DARK)
    mask = Image.new("L", (s, s), 0)
    d = ImageDraw.Draw(mask)
    # a lens between two arcs, then rotated so it points up-right
    d.ellipse([int(-0.35 * s), int(0.16 * s), int(0.95 * s), int(1.46 * s)], fill=255)
    inner = Image.new("L", (s, s), 0)
    ImageDraw.Draw(inner).ellipse([int(0.05 * s), int(-0.46 * s), int(1.35 * s), int(0.84 * s)],
                                  fill=255)
    mask = ImageChops.multiply(mask, inner)
    mask = mask.rotate(0, resample=Image.BICUBIC)
    mark = Image.new("RGBA", (s, s), (0, 0, 0, 0))
    mark.paste(grad, (0, 0), mask)
    streak = Image.new("L", (s, s), 0)
    ImageDraw.Draw(streak).line([(int(0.18 * s), int(0.82 * s)), (int(0.82 * s), int(0.18 * s))],
                                fill=150, width=max(1, int(0.07 * s)))
    streak = ImageChops.multiply(streak, mask)
    white = Image.new("RGBA", (s, s), (250, 252, 255, 255))
    mark.paste(white, (0, 0), streak)
    return mark.resize((size, size), Image.LANCZOS)


def page_background():
    w, h = 550, 400
    img = Image.new("RGBA", (w, h), BASE + (255,))
    # a faint accent glow behind the header; it has died out before y 110,
    # so the banner and every dialog button sit on the plain base colour
    glow = Image.new("L", (w, h), 0)
    ImageDraw.Draw(glow).ellipse([140, 30, 410, 95], fill=255)
    glow = glow.filter(ImageFilter.GaussianBlur(24))
    gp = glow.load()
    for y in range(h):
        taper = 0.0 if y >= 108 else min(1.0, (108 - y) / 30.0)
        for x in range(w):
            gp[x, y] = int(gp[x, y] * taper * 28 / 255)
    tint = Image.new("RGBA", (w, h), (70, 130, 155, 255))
    img = Image.composite(tint, img, glow)
    d = ImageDraw.Draw(img)
    # hairline of accent across the top edge, brightest in the middle
    for x in range(w):
        t = 1 - abs(x - w / 2) / (w / 2)
        d.point((x, 0), fill=lerp(BASE, ACCENT, 0.25 + 0.6 * t) + (255,))
    # footer band with a separator
    d.rectangle([0, 357, w - 1, h - 1], fill=FOOTER + (255,))
    d.line([(0, 356), (w - 1, 356)], fill=FOOTER_LINE + (255,))
    # version note at the bottom right of the footer
    f = font(10)
    d.text((w - 14 - text_size(f, "v4.4100")[0], 376), "v4.4100", font=f, fill=(92, 92, 92, 255))
    return img


def logo():
    """Mark, Chinese wordmark and the Latin name on one line, kept within the
    top 27 rows: on the progress page the promotion picture starts 27 rows
    below the logo's top."""
    img = Image.new("RGBA", (220, 35), (0, 0, 0, 0))
    img.alpha_composite(shuttle_mark(26), (0, 0))
    d = ImageDraw.Draw(img)
    title = font(19)
    bb = title.getbbox("云梭国际版")
    d.text((33 - bb[0], 13 - (bb[1] + bb[3]) / 2), "云梭国际版", font=title, fill=TEXT + (255,))
    x = 33 + bb[2] - bb[0] + 9
    d.line([(x, 6), (x, 20)], fill=(84, 84, 84, 255))
    latin = font(13, latin=True)
    lb = latin.getbbox("DroVan")
    d.text((x + 8 - lb[0], 13 - (lb[1] + lb[3]) / 2), "DroVan", font=latin, fill=ACCENT + (255,))
    return img


def glyph_button(kind, hover):
    """Close and minimise: a 10-pixel cross or bar with strokes of about two
    pixels, drawn over its own background colour so that every pixel of the
    glyph is opaque (the picture is indexed with a transparent entry: partly
    covered pixels would otherwise break the strokes or darken their ends)."""
    w, h = 30, 20
    bg = ((226, 72, 72) if kind == "close" else (64, 64, 64)) if hover else BASE
    colour = (250, 250, 250) if hover else (196, 196, 196)
    img = Image.new("RGBA", (w, h), (0, 0, 0, 0))
    plate = Image.new("L", (w, h), 0)
    if hover:
        plate = rounded_mask(w, h, 3, 1)
    else:
        ImageDraw.Draw(plate).rectangle([9, 4, 20, 15], fill=255)
    big = Image.new("L", (w * SS, h * SS), 0)
    d = ImageDraw.Draw(big)
    cx, cy = w * SS / 2, h * SS / 2
    r = 4.6 * SS
    stroke = int(1.9 * SS)
    if kind == "close":
        d.line([(cx - r, cy - r), (cx + r, cy + r)], fill=255, width=stroke)
        d.line([(cx - r, cy + r), (cx + r, cy - r)], fill=255, width=stroke)
    else:
        d.rectangle([cx - r, cy - 0.5 * SS, cx + r, cy + 1.3 * SS], fill=255)
    # Coverage in 16 steps keeps the picture within its palette.
    mask = big.resize((w, h), Image.BOX).point(lambda v: min(255, (v + 8) // 17 * 17))
    glyph = Image.composite(Image.new("RGB", (w, h), colour), Image.new("RGB", (w, h), bg), mask)
    img.paste(glyph, (0, 0), ImageChops.lighter(plate, mask.point(lambda v: 255 if v else 0)))
    return img


def primary_button(w, h, label, hover, size=16, shown_h=None):
    shown_h = shown_h or h
    img = Image.new("RGBA", (w, h), (0, 0, 0, 0))
    top, bottom = (PRIMARY_HOVER_TOP, PRIMARY_HOVER_BOTTOM) if hover else (PRIMARY_TOP,
                                                                          PRIMARY_BOTTOM)
    # soft shadow under the button
    shadow = rounded_mask(w, shown_h, 6, 1).filter(ImageFilter.GaussianBlur(1.5))
    sh = Image.new("RGBA", (w, shown_h), (0, 0, 0, 255))
    sh.putalpha(shadow.point(lambda v: v * 90 // 255))
    img.alpha_composite(sh, (0, 1))
    body = rounded_mask(w, shown_h - 1, 6, 1)
    fill_shape(img, body, vgradient(w, shown_h - 1, top, bottom))
    # a lighter rim along the top edge
    rim = ImageChops.subtract(body, rounded_mask(w, shown_h - 1, 6, 2).transform(
        (w, shown_h - 1), Image.AFFINE, (1, 0, 0, 0, 1, -1)))
    fill_shape(img, rim, Image.new("RGBA", (w, shown_h - 1), (120, 196, 236, 255)))
    # the label with a one-pixel shadow below it
    box = (0, 0, w, shown_h - 1)
    draw_centered_text(img, box, label, font(size), LABEL_SHADOW + (255,), dy=0)
    draw_centered_text(img, box, label, font(size), (255, 255, 255, 255), dy=-1)
    return img


def secondary_button(w, h, label, hover, size=13, accent_text=False):
    img = Image.new("RGBA", (w, h), (0, 0, 0, 0))
    border = ACCENT if hover else (84, 84, 84)
    fill = (62, 62, 62) if hover else (50, 50, 50)
    fill_shape(img, rounded_mask(w, h, 4, 1), Image.new("RGBA", (w, h), border + (255,)))
    fill_shape(img, rounded_mask(w, h, 3, 2), vgradient(w, h, lerp(fill, (255, 255, 255), 0.04), fill))
    colour = ACCENT_LIGHT if (hover or accent_text) else (226, 226, 226)
    draw_centered_text(img, (0, 0, w, h), label, font(size), colour + (255,), dy=-1)
    return img


def outline_button(w, h, label, hover):
    img = Image.new("RGBA", (w, h), (0, 0, 0, 0))
    if hover:
        fill_shape(img, rounded_mask(w, h, 4, 0), vgradient(w, h, PRIMARY_HOVER_TOP,
                                                           PRIMARY_BOTTOM))
        colour = (255, 255, 255)
    else:
        fill_shape(img, rounded_mask(w, h, 4, 0), Image.new("RGBA", (w, h), ACCENT + (255,)))
        fill_shape(img, rounded_mask(w, h, 3, 1), Image.new("RGBA", (w, h), (44, 52, 56, 255)))
        colour = ACCENT_LIGHT
    draw_centered_text(img, (0, 0, w, h), label, font(12), colour + (255,), dy=-1)
    return img


def check_marks():
    """Two 13 x 13 cells; the box itself is 8 x 8 at the cell's right end, so
    that on the custom page it starts where the path box above it starts (the
    check boxes sit 5 pixels left of it). The rest of the cell is the base
    colour, which both pages have under their check boxes."""
    frames = []
    for ticked in (False, True):
        img = Image.new("RGB", (13, 13), BASE)
        d = ImageDraw.Draw(img)
        box = [5, 3, 12, 10]
        if ticked:
            d.rectangle(box, fill=PRIMARY_BOTTOM)
            d.rectangle([6, 4, 11, 9], fill=PRIMARY_TOP)
            big = Image.new("L", (13 * SS, 13 * SS), 0)
            ImageDraw.Draw(big).line([(6.6 * SS, 7.0 * SS), (8.2 * SS, 8.6 * SS),
                                      (11.0 * SS, 4.9 * SS)],
                                     fill=255, width=int(1.5 * SS), joint="curve")
            mask = big.resize((13, 13), Image.LANCZOS)
            # (250,250,250): pure white is the check box's colour key
            img.paste(Image.new("RGB", (13, 13), (250, 250, 250)), (0, 0), mask)
        else:
            d.rectangle(box, fill=(130, 130, 130))
            d.rectangle([6, 4, 11, 9], fill=(30, 30, 30))
        frames.append(img)
    return strip(frames)


def path_frame():
    """The frame round the path box: a one-pixel border and a white field that
    the (white) edit control continues seamlessly."""
    w, h = 311, 32
    img = Image.new("RGBA", (w, h), (0, 0, 0, 0))
    fill_shape(img, rounded_mask(w, h, 4, 0), Image.new("RGBA", (w, h), (72, 140, 172, 255)))
    fill_shape(img, rounded_mask(w, h, 3, 1), Image.new("RGBA", (w, h), (255, 255, 255, 255)))
    return img


def progress_frame():
    w, h = 500, 15
    img = Image.new("RGBA", (w, h), (0, 0, 0, 0))
    fill_shape(img, rounded_mask(w, h, 7, 0), Image.new("RGBA", (w, h), (64, 64, 64, 255)))
    fill_shape(img, rounded_mask(w, h, 6, 1), Image.new("RGBA", (w, h), TRACK_BG + (255,)))
    return img


def track_column():
    return vgradient(1, 13, ACCENT_LIGHT, ACCENT_DARK).convert("RGB")


def bar_cap(right):
    """5 x 13 rounded end of the filled bar, see-through outside the rounding."""
    w, h = 5, 13
    big_w = 10 * SS
    mask = Image.new("L", (big_w, h * SS), 0)
    ImageDraw.Draw(mask).rounded_rectangle([0, 0, big_w - 1, h * SS - 1], radius=6 * SS, fill=255)
    mask = mask.resize((10, h), Image.LANCZOS)
    mask = mask.crop((5, 0, 10, h)) if right else mask.crop((0, 0, 5, h))
    img = Image.new("RGBA", (w, h), (0, 0, 0, 0))
    img.paste(vgradient(w, h, ACCENT_LIGHT, ACCENT_DARK), (0, 0), mask)
    return img


def runner_frame(phase):
    """Leading edge of the running bar: the fill brightening into a glowing
    head, with a light band that walks across the three frames."""
    w, h = 20, 13
    img = vgradient(w, h, ACCENT_LIGHT, ACCENT_DARK)
    px = img.load()
    for x in range(w):
        t = x / (w - 1)
        for y in range(h):
            r, g, b, a = px[x, y]
            k = 0.55 * t * t
            band = max(0.0, 1 - abs(((x - phase * 7) % 21) - 10) / 4.0) * 0.18
            k = min(0.8, k + band)
            px[x, y] = lerp((r, g, b), (235, 250, 255), k) + (255,)
    # rounded head: outside it the channel colour shows
    mask = Image.new("L", (w * SS, h * SS), 0)
    ImageDraw.Draw(mask).rounded_rectangle([-10 * SS, 0, w * SS - 1, h * SS - 1], radius=6 * SS,
                                           fill=255)
    mask = mask.resize((w, h), Image.LANCZOS)
    out = Image.new("RGB", (w, h), TRACK_BG)
    out.paste(img.convert("RGB"), (0, 0), mask)
    return out


def dialog_background():
    w, h = 300, 150
    img = Image.new("RGBA", (w, h), (0, 0, 0, 0))
    outline = [(0, 2), (2, 0), (297, 0), (299, 2), (299, 146), (296, 149), (3, 149), (0, 146)]
    d = ImageDraw.Draw(img)
    d.polygon(outline, fill=(66, 66, 66, 255))
    inner = [(1, 3), (3, 1), (296, 1), (298, 3), (298, 145), (295, 148), (4, 148), (1, 145)]
    d.polygon(inner, fill=BASE + (255,))
    for x in range(3, 297):
        t = 1 - abs(x - w / 2) / (w / 2)
        d.point((x, 1), fill=lerp(BASE, ACCENT, 0.3 + 0.6 * t) + (255,))
    return img


def finish_background():
    w, h = 306, 93
    img = Image.new("RGBA", (w, h), (0, 0, 0, 0))
    fill_shape(img, rounded_mask(w, h, 3, 0), Image.new("RGBA", (w, h), (70, 70, 70, 255)))
    fill_shape(img, rounded_mask(w, h, 2, 1), vgradient(w, h, (46, 46, 46), (32, 32, 32)))
    # success badge
    s = 44
    badge = Image.new("RGBA", (s, s), (0, 0, 0, 0))
    fill_shape(badge, rounded_mask(s, s, s // 2, 0), vgradient(s, s, ACCENT_LIGHT, ACCENT_DARK))
    big = Image.new("L", (s * SS, s * SS), 0)
    ImageDraw.Draw(big).line([(12 * SS, 23 * SS), (19 * SS, 30 * SS), (32 * SS, 15 * SS)],
                             fill=255, width=int(3.2 * SS), joint="curve")
    badge.paste(Image.new("RGBA", (s, s), (255, 255, 255, 255)), (0, 0),
                big.resize((s, s), Image.LANCZOS))
    img.alpha_composite(badge, (24, (h - s) // 2))
    d = ImageDraw.Draw(img)
    d.text((84, 22), "安装完成", font=font(20), fill=TEXT + (255,))
    d.text((85, 53), "正在启动云梭国际版…", font=font(12), fill=MUTED + (255,))
    return img


# Coarse continent outlines, (longitude, latitude).
CONTINENTS = [
    [(-168, 65), (-140, 70), (-100, 72), (-80, 68), (-62, 56), (-55, 47), (-70, 43), (-76, 35),
     (-81, 25), (-97, 26), (-105, 20), (-95, 16), (-85, 12), (-78, 8), (-90, 15), (-106, 23),
     (-115, 31), (-124, 40), (-125, 50), (-135, 58), (-152, 59), (-166, 60)],
    [(-52, 82), (-25, 81), (-20, 70), (-44, 60), (-55, 68)],
    [(-80, 10), (-62, 11), (-50, 0), (-35, -7), (-40, -22), (-56, -35), (-68, -55), (-74, -45),
     (-71, -20), (-81, -5)],
    [(-10, 36), (-9, 44), (-4, 48), (1, 50), (8, 55), (5, 61), (15, 70), (30, 71), (42, 66),
     (42, 45), (28, 41), (20, 40), (13, 44), (5, 43), (-2, 37)],
    [(-6, 50), (2, 51), (-3, 58), (-6, 56)],
    [(-17, 15), (-10, 30), (10, 37), (32, 31), (43, 12), (51, 12), (40, -5), (40, -15),
     (33, -28), (20, -35), (12, -18), (10, -2), (5, 5), (-8, 5)],
    [(35, 30), (44, 13), (58, 21), (50, 30)],
    [(42, 45), (42, 66), (60, 70), (80, 73), (100, 77), (140, 72), (178, 68), (170, 60),
     (160, 55), (140, 50), (135, 37), (122, 30), (120, 22), (108, 18), (105, 10), (100, 3),
     (98, 15), (92, 22), (80, 8), (73, 20), (67, 25), (57, 25), (50, 30), (48, 40)],
    [(95, 5), (106, -6), (120, -9), (140, -8), (150, -6), (131, 0), (118, 6), (100, 2)],
    [(114, -22), (122, -18), (131, -12), (142, -11), (146, -19), (153, -28), (150, -37),
     (140, -38), (131, -32), (115, -34)],
    [(130, 31), (140, 35), (143, 43), (140, 41), (135, 34)],
]
MAP_BOX = (228, 22, 546, 204)  # where the map sits on the 550 x 230 picture


def project(lon, lat):
    x0, y0, x1, y1 = MAP_BOX
    return (x0 + (lon + 170) / 350.0 * (x1 - x0), y0 + (80 - lat) / 138.0 * (y1 - y0))


def world_dots(w, h):
    """Dot-matrix continents for the promotion picture."""
    mask = Image.new("L", (w, h), 0)
    d = ImageDraw.Draw(mask)
    for outline in CONTINENTS:
        d.polygon([project(lon, lat) for lon, lat in outline], fill=255)
    mp = mask.load()
    dots = []
    for y in range(MAP_BOX[1], MAP_BOX[3], 5):
        for x in range(MAP_BOX[0] + (y // 5) % 2 * 2, MAP_BOX[2], 5):
            if 0 <= x < w and 0 <= y < h and mp[x, y]:
                dots.append((x, y))
    return dots


def promotion():
    w, h = 550, 230
    img = Image.new("RGBA", (w, h), BASE + (255,))
    # deep gradient panel with soft edges into the page colour
    panel = vgradient(w, h, (30, 44, 52), (34, 36, 38))
    fade = Image.new("L", (w, h), 255)
    fp = fade.load()
    for y in range(h):
        for x in range(w):
            e = min(y / 24.0, (h - 1 - y) / 24.0, 1.0)
            fp[x, y] = int(255 * max(0.0, e))
    img = Image.composite(panel, img, fade)
    d = ImageDraw.Draw(img)
    dots = world_dots(w, h)
    for x, y in dots:
        d.rectangle([x, y, x + 1, y + 1], fill=(62, 96, 110, 255))
    # server nodes and routes, all reaching out from the hub in Hong Kong
    cities = [(-118, 34), (-74, 41), (-46, -23), (8, 50), (55, 25), (104, 1), (139, 36),
              (151, -34), (114, 22)]
    nodes = [tuple(int(round(v)) for v in project(lon, lat)) for lon, lat in cities]
    hub = nodes[-1]
    glow = Image.new("RGBA", (w, h), (0, 0, 0, 0))
    gd = ImageDraw.Draw(glow)
    for n in nodes:
        if n == hub:
            continue
        mx, my = (n[0] + hub[0]) / 2, min(n[1], hub[1]) - 40
        pts = []
        for i in range(41):
            t = i / 40
            x = (1 - t) ** 2 * n[0] + 2 * (1 - t) * t * mx + t * t * hub[0]
            y = (1 - t) ** 2 * n[1] + 2 * (1 - t) * t * my + t * t * hub[1]
            pts.append((x, y))
        gd.line(pts, fill=ACCENT + (140,), width=1)
    img.alpha_composite(glow)
    halo = Image.new("RGBA", (w, h), (0, 0, 0, 0))
    hd = ImageDraw.Draw(halo)
    for n in nodes:
        r = 9 if n == hub else 6
        hd.ellipse([n[0] - r, n[1] - r, n[0] + r, n[1] + r], fill=ACCENT + (90,))
    halo = halo.filter(ImageFilter.GaussianBlur(3))
    img.alpha_composite(halo)
    for n in nodes:
        r = 3 if n == hub else 2
        d.ellipse([n[0] - r, n[1] - r, n[0] + r, n[1] + r], fill=(220, 244, 252, 255))
    # headline on the left
    d.text((28, 70), "全球节点  智能加速", font=font(24), fill=TEXT + (255,))
    d.text((29, 106), "畅玩海外游戏，告别高延迟与掉线", font=font(13), fill=(180, 188, 192, 255))
    chip_font = font(11)
    x = 29
    for chip in ("低延迟", "稳定连接", "一键加速"):
        tw = text_size(chip_font, chip)[0]
        cw = tw + 18
        chip_img = Image.new("RGBA", (cw, 20), (0, 0, 0, 0))
        fill_shape(chip_img, rounded_mask(cw, 20, 10, 0), Image.new("RGBA", (cw, 20), ACCENT + (255,)))
        fill_shape(chip_img, rounded_mask(cw, 20, 9, 1), Image.new("RGBA", (cw, 20), (36, 54, 62, 255)))
        draw_centered_text(chip_img, (0, 0, cw, 20), chip, chip_font, ACCENT_LIGHT + (255,))
        img.alpha_composite(chip_img, (x, 138))
        x += cw + 8
    return img


def banner():
    w, h = 240, 26
    img = Image.new("RGBA", (w, h), (0, 0, 0, 0))
    f = font(13)
    parts = ["全球加速", "极速稳定", "畅玩海外服"]
    sep = 16
    widths = [text_size(f, p)[0] for p in parts]
    total = sum(widths) + sep * (len(parts) - 1)
    x = (w - total) / 2
    d = ImageDraw.Draw(img)
    for i, p in enumerate(parts):
        bb = f.getbbox(p)
        d.text((round(x - bb[0]), round((h - (bb[3] - bb[1])) / 2 - bb[1])), p, font=f,
               fill=(206, 206, 206, 255))
        x += widths[i]
        if i < len(parts) - 1:
            cx, cy = x + sep / 2, h / 2
            d.ellipse([cx - 2, cy - 2, cx + 2, cy + 2], fill=ACCENT + (255,))
            x += sep
    return img


def back_button(hover):
    w, h = 38, 13
    img = Image.new("RGBA", (w, h), (0, 0, 0, 0))
    colour = ACCENT_LIGHT if hover else MUTED
    big = Image.new("L", (w * SS, h * SS), 0)
    ImageDraw.Draw(big).line([(6 * SS, 2.5 * SS), (2.5 * SS, 6.5 * SS), (6 * SS, 10.5 * SS)],
                             fill=255, width=int(1.3 * SS), joint="curve")
    img.paste(Image.new("RGBA", (w, h), colour + (255,)), (0, 0), big.resize((w, h), Image.LANCZOS))
    f = font(12)
    bb = f.getbbox("返回")
    ImageDraw.Draw(img).text((11 - bb[0], (h - (bb[3] - bb[1])) / 2 - bb[1]), "返回", font=f,
                             fill=colour + (255,))
    return img


def generate(out):
    os.makedirs(out, exist_ok=True)
    p = lambda n: os.path.join(out, "%d.png" % n)
    save_palette(page_background(), p(201))
    save_rgba(logo(), p(202))
    save_palette(strip([glyph_button("close", False), glyph_button("close", True)]), p(205), BASE)
    save_rgba(strip([primary_button(134, 38, "快速安装", False, 17),
                     primary_button(134, 38, "快速安装", True, 17)]), p(206))
    save_palette(strip([glyph_button("min", False), glyph_button("min", True)]), p(207), BASE)
    check_marks().quantize(colors=64, method=Image.Quantize.MEDIANCUT,
                           dither=Image.Dither.NONE).save(p(208))
    save_rgba(strip([outline_button(73, 24, "更改路径", False),
                     outline_button(73, 24, "更改路径", True)]), p(209))
    save_rgba(path_frame(), p(210))
    save_rgba(strip([secondary_button(76, 32, "更改路径", False),
                     secondary_button(76, 32, "更改路径", True)]), p(211))
    save_rgba(strip([primary_button(134, 38, "下一步", False, 16, shown_h=36),
                     primary_button(134, 38, "下一步", True, 16, shown_h=36)]), p(212))
    save_palette(progress_frame(), p(213), BASE)
    save_rgba(strip([back_button(False), back_button(True)]), p(214))
    save_palette(dialog_background(), p(215), BASE)
    save_rgba(strip([secondary_button(72, 26, "退出安装", False, 12),
                     secondary_button(72, 26, "退出安装", True, 12)]), p(216))
    save_rgba(strip([primary_button(72, 26, "继续安装", False, 12),
                     primary_button(72, 26, "继续安装", True, 12)]), p(217))
    save_palette(bar_cap(False), p(218), TRACK_BG)
    # 8 bits per index like every other palette picture (GDI+ implementations
    # differ in how they hand back pictures of fewer bits).
    track_column().quantize(colors=16, method=Image.Quantize.MEDIANCUT,
                            dither=Image.Dither.NONE).save(p(219), bits=8)
    # Opaque: the channel colour fills the corners outside the rounding.
    cap = Image.new("RGBA", (5, 13), TRACK_BG + (255,))
    cap.alpha_composite(bar_cap(True))
    save_palette(cap, p(220), (255, 255, 255))
    for i, n in enumerate((221, 222, 223)):
        runner_frame(i).quantize(colors=128, method=Image.Quantize.MEDIANCUT,
                                 dither=Image.Dither.NONE).save(p(n))
    save_rgba(finish_background(), p(225))
    save_palette(promotion(), p(226), BASE)
    save_palette(banner(), p(227), BASE)
    save_rgba(strip([primary_button(72, 26, "继续", False, 12),
                     primary_button(72, 26, "继续", True, 12)]), p(228))
    save_rgba(strip([secondary_button(72, 26, "退出", False, 12),
                     secondary_button(72, 26, "退出", True, 12)]), p(229))
    save_rgba(strip([primary_button(72, 26, "确定", False, 12),
                     primary_button(72, 26, "确定", True, 12)]), p(230))


if __name__ == "__main__":
    here = os.path.dirname(os.path.abspath(__file__))
    generate(sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "resources", "skin"))
