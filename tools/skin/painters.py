"""The painters: one function per skin picture (or per kind of button), each
drawing at one display scale. Colours, words and the dialog region come from
the skin table."""
from PIL import Image, ImageChops, ImageDraw, ImageFilter

from skin import table
from skin.draw import (SS, draw_centered_text, fill_region, fill_shape, lerp, rounded_mask,
                       scaled_region, strip, text_size, vgradient)

SKIN = table.parse()
_C = SKIN.colours
BASE = _C["base"]
ACCENT = _C["accent"]
ACCENT_LIGHT = _C["accent_light"]
ACCENT_DARK = _C["accent_dark"]
FOOTER = _C["footer"]
FOOTER_LINE = _C["footer_line"]
TEXT = _C["text"]
MUTED = _C["muted"]
TRACK_BG = _C["track"]
PRIMARY_TOP = _C["primary_top"]
PRIMARY_BOTTOM = _C["primary_bottom"]
PRIMARY_HOVER_TOP = _C["primary_hover_top"]
PRIMARY_HOVER_BOTTOM = _C["primary_hover_bottom"]
LABEL_SHADOW = _C["label_shadow"]
DIALOG_REGION = SKIN.regions["dialog"]


def words(name):
    return SKIN.words[name]


def label(name):
    """The one word a button's picture carries."""
    (word,) = SKIN.words[name]
    return word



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


def page_background(sc):
    k = sc.k
    w, h = sc(550), sc(400)
    img = Image.new("RGBA", (w, h), BASE + (255,))
    # a faint accent glow behind the header; it has died out before y 110,
    # so the banner and every dialog button sit on the plain base colour
    glow = Image.new("L", (w, h), 0)
    ImageDraw.Draw(glow).ellipse([140 * k, 30 * k, 410 * k, 95 * k], fill=255)
    glow = glow.filter(ImageFilter.GaussianBlur(24 * k))
    end = 108 * k
    for y in range(h):
        if y >= end:
            glow.paste(0, (0, y, w, h))
            break
        taper = min(1.0, (end - y) / (30.0 * k))
        lut = [int(v * taper * 28 / 255) for v in range(256)]
        glow.paste(glow.crop((0, y, w, y + 1)).point(lut), (0, y))
    tint = Image.new("RGBA", (w, h), (70, 130, 155, 255))
    img = Image.composite(tint, img, glow)
    d = ImageDraw.Draw(img)
    # hairline of accent across the top edge, brightest in the middle
    for x in range(w):
        t = 1 - abs(x / k - 550 / 2) / (550 / 2)
        d.rectangle([x, 0, x, sc(1) - 1], fill=lerp(BASE, ACCENT, 0.25 + 0.6 * t) + (255,))
    # footer band with a separator
    d.rectangle([0, sc(357), w - 1, h - 1], fill=FOOTER + (255,))
    d.rectangle([0, sc(356), w - 1, sc(357) - 1], fill=FOOTER_LINE + (255,))
    # version note at the bottom right of the footer
    f = sc.font(10)
    d.text((w - sc(14) - text_size(f, "v4.4100")[0], sc(376)), "v4.4100", font=f,
           fill=(92, 92, 92, 255))
    return img


def logo(sc):
    """Mark, Chinese wordmark and the Latin name on one line, kept within the
    top 27 rows: on the progress page the promotion picture starts 27 rows
    below the logo's top."""
    middle = 13 * sc.k
    img = Image.new("RGBA", (sc(220), sc(35)), (0, 0, 0, 0))
    img.alpha_composite(shuttle_mark(sc(26)), (0, 0))
    d = ImageDraw.Draw(img)
    title = sc.font(19)
    name, latin_name = words("logo")
    bb = title.getbbox(name)
    d.text((sc(33) - bb[0], middle - (bb[1] + bb[3]) / 2), name, font=title,
           fill=TEXT + (255,))
    x = sc(33) + bb[2] - bb[0] + sc(9)
    d.rectangle([x, sc(6), x + sc(1) - 1, sc(21) - 1], fill=(84, 84, 84, 255))
    latin = sc.font(13, latin=True)
    lb = latin.getbbox(latin_name)
    d.text((x + sc(8) - lb[0], middle - (lb[1] + lb[3]) / 2), latin_name, font=latin,
           fill=ACCENT + (255,))
    return img


def glyph_button(sc, kind, hover):
    """Close and minimise: a 10-pixel cross or bar with strokes of about two
    pixels, drawn over its own background colour so that every pixel of the
    glyph is opaque (the picture is indexed with a transparent entry: partly
    covered pixels would otherwise break the strokes or darken their ends)."""
    k = sc.k
    w, h = sc(30), sc(20)
    bg = ((226, 72, 72) if kind == "close" else (64, 64, 64)) if hover else BASE
    colour = (250, 250, 250) if hover else (196, 196, 196)
    img = Image.new("RGBA", (w, h), (0, 0, 0, 0))
    plate = Image.new("L", (w, h), 0)
    if hover:
        plate = rounded_mask(w, h, 3 * k, 1 * k)
    else:
        ImageDraw.Draw(plate).rectangle([sc(9), sc(4), sc(21) - 1, sc(16) - 1], fill=255)
    big = Image.new("L", (w * SS, h * SS), 0)
    d = ImageDraw.Draw(big)
    cx, cy = w * SS / 2, h * SS / 2
    r = 4.6 * SS * k
    stroke = int(1.9 * SS * k)
    if kind == "close":
        d.line([(cx - r, cy - r), (cx + r, cy + r)], fill=255, width=stroke)
        d.line([(cx - r, cy + r), (cx + r, cy - r)], fill=255, width=stroke)
    else:
        d.rectangle([cx - r, cy - 0.5 * SS * k, cx + r, cy + 1.3 * SS * k], fill=255)
    # Coverage in 16 steps keeps the picture within its palette.
    mask = big.resize((w, h), Image.BOX).point(lambda v: min(255, (v + 8) // 17 * 17))
    glyph = Image.composite(Image.new("RGB", (w, h), colour), Image.new("RGB", (w, h), bg), mask)
    img.paste(glyph, (0, 0), ImageChops.lighter(plate, mask.point(lambda v: 255 if v else 0)))
    return img


def primary_button(sc, w, h, label, hover, size=16, shown_h=None):
    k = sc.k
    w, h, shown_h = sc(w), sc(h), sc(shown_h or h)
    body_h = shown_h - sc(1)
    img = Image.new("RGBA", (w, h), (0, 0, 0, 0))
    top, bottom = (PRIMARY_HOVER_TOP, PRIMARY_HOVER_BOTTOM) if hover else (PRIMARY_TOP,
                                                                          PRIMARY_BOTTOM)
    # soft shadow under the button
    shadow = rounded_mask(w, shown_h, 6 * k, 1 * k).filter(ImageFilter.GaussianBlur(1.5 * k))
    sh = Image.new("RGBA", (w, shown_h), (0, 0, 0, 255))
    sh.putalpha(shadow.point(lambda v: v * 90 // 255))
    img.alpha_composite(sh, (0, sc(1)))
    body = rounded_mask(w, body_h, 6 * k, 1 * k)
    fill_shape(img, body, vgradient(w, body_h, top, bottom))
    # a lighter rim along the top edge
    rim = ImageChops.subtract(body, rounded_mask(w, body_h, 6 * k, 2 * k).transform(
        (w, body_h), Image.AFFINE, (1, 0, 0, 0, 1, -sc(1))))
    fill_shape(img, rim, Image.new("RGBA", (w, body_h), (120, 196, 236, 255)))
    # the label with a one-pixel shadow below it
    box = (0, 0, w, body_h)
    draw_centered_text(img, box, label, sc.font(size), LABEL_SHADOW + (255,), dy=0)
    draw_centered_text(img, box, label, sc.font(size), (255, 255, 255, 255), dy=-sc(1))
    return img


def secondary_button(sc, w, h, label, hover, size=13, accent_text=False):
    k = sc.k
    w, h = sc(w), sc(h)
    img = Image.new("RGBA", (w, h), (0, 0, 0, 0))
    border = ACCENT if hover else (84, 84, 84)
    fill = (62, 62, 62) if hover else (50, 50, 50)
    fill_shape(img, rounded_mask(w, h, 4 * k, 1 * k), Image.new("RGBA", (w, h), border + (255,)))
    fill_shape(img, rounded_mask(w, h, 3 * k, 2 * k),
               vgradient(w, h, lerp(fill, (255, 255, 255), 0.04), fill))
    colour = ACCENT_LIGHT if (hover or accent_text) else (226, 226, 226)
    draw_centered_text(img, (0, 0, w, h), label, sc.font(size), colour + (255,), dy=-sc(1))
    return img


def outline_button(sc, w, h, label, hover):
    k = sc.k
    w, h = sc(w), sc(h)
    img = Image.new("RGBA", (w, h), (0, 0, 0, 0))
    if hover:
        fill_shape(img, rounded_mask(w, h, 4 * k, 0), vgradient(w, h, PRIMARY_HOVER_TOP,
                                                               PRIMARY_BOTTOM))
        colour = (255, 255, 255)
    else:
        fill_shape(img, rounded_mask(w, h, 4 * k, 0), Image.new("RGBA", (w, h), ACCENT + (255,)))
        fill_shape(img, rounded_mask(w, h, 3 * k, 1 * k),
                   Image.new("RGBA", (w, h), (44, 52, 56, 255)))
        colour = ACCENT_LIGHT
    draw_centered_text(img, (0, 0, w, h), label, sc.font(12), colour + (255,), dy=-sc(1))
    return img


def check_marks(sc):
    """Two 13 x 13 cells; the box itself is 8 x 8 at the cell's right end, so
    that on the custom page it starts where the path box above it starts (the
    check boxes sit 5 pixels left of it). The rest of the cell is the base
    colour, which both pages have under their check boxes."""
    k = sc.k
    cell = sc(13)
    frames = []
    for ticked in (False, True):
        img = Image.new("RGB", (cell, cell), BASE)
        d = ImageDraw.Draw(img)
        box = [sc(5), sc(3), sc(13) - 1, sc(11) - 1]
        inside = [sc(6), sc(4), sc(12) - 1, sc(10) - 1]
        if ticked:
            d.rectangle(box, fill=PRIMARY_BOTTOM)
            d.rectangle(inside, fill=PRIMARY_TOP)
            big = Image.new("L", (cell * SS, cell * SS), 0)
            ImageDraw.Draw(big).line([(6.6 * SS * k, 7.0 * SS * k), (8.2 * SS * k, 8.6 * SS * k),
                                      (11.0 * SS * k, 4.9 * SS * k)],
                                     fill=255, width=int(1.5 * SS * k), joint="curve")
            mask = big.resize((cell, cell), Image.LANCZOS)
            # (250,250,250): pure white is the check box's colour key
            img.paste(Image.new("RGB", (cell, cell), (250, 250, 250)), (0, 0), mask)
        else:
            d.rectangle(box, fill=(130, 130, 130))
            d.rectangle(inside, fill=(30, 30, 30))
        frames.append(img)
    return strip(frames)


def path_frame(sc):
    """The frame round the path box: a one-pixel border and a white field that
    the (white) edit control continues seamlessly."""
    k = sc.k
    w, h = sc(311), sc(32)
    img = Image.new("RGBA", (w, h), (0, 0, 0, 0))
    fill_shape(img, rounded_mask(w, h, 4 * k, 0), Image.new("RGBA", (w, h), (72, 140, 172, 255)))
    fill_shape(img, rounded_mask(w, h, 3 * k, 1 * k),
               Image.new("RGBA", (w, h), (255, 255, 255, 255)))
    return img


def progress_frame(sc):
    k = sc.k
    w, h = sc(500), sc(15)
    img = Image.new("RGBA", (w, h), (0, 0, 0, 0))
    fill_shape(img, rounded_mask(w, h, 7 * k, 0), Image.new("RGBA", (w, h), (64, 64, 64, 255)))
    fill_shape(img, rounded_mask(w, h, 6 * k, 1 * k), Image.new("RGBA", (w, h), TRACK_BG + (255,)))
    return img


def track_column(sc):
    """One pixel wide: the bar stretches it to the filled width."""
    return vgradient(1, sc(13), ACCENT_LIGHT, ACCENT_DARK).convert("RGB")


def bar_cap(sc, right):
    """5 x 13 rounded end of the filled bar, see-through outside the rounding."""
    w, h = sc(5), sc(13)
    big_w = 2 * w * SS
    mask = Image.new("L", (big_w, h * SS), 0)
    ImageDraw.Draw(mask).rounded_rectangle([0, 0, big_w - 1, h * SS - 1], radius=6 * sc.k * SS,
                                           fill=255)
    mask = mask.resize((2 * w, h), Image.LANCZOS)
    mask = mask.crop((w, 0, 2 * w, h)) if right else mask.crop((0, 0, w, h))
    img = Image.new("RGBA", (w, h), (0, 0, 0, 0))
    img.paste(vgradient(w, h, ACCENT_LIGHT, ACCENT_DARK), (0, 0), mask)
    return img


def runner_frame(sc, phase):
    """Leading edge of the running bar: the fill brightening into a glowing
    head, with a light band that walks across the three frames."""
    k = sc.k
    w, h = sc(20), sc(13)
    img = vgradient(w, h, ACCENT_LIGHT, ACCENT_DARK)
    px = img.load()
    for x in range(w):
        t = x / (w - 1)
        # the band's walk is measured in 96-DPI pixels
        band = max(0.0, 1 - abs(((x / k - phase * 7) % 21) - 10) / 4.0) * 0.18
        for y in range(h):
            r, g, b, a = px[x, y]
            m = min(0.8, 0.55 * t * t + band)
            px[x, y] = lerp((r, g, b), (235, 250, 255), m) + (255,)
    # rounded head: outside it the channel colour shows
    mask = Image.new("L", (w * SS, h * SS), 0)
    ImageDraw.Draw(mask).rounded_rectangle([-10 * SS * k, 0, w * SS - 1, h * SS - 1],
                                           radius=6 * SS * k, fill=255)
    mask = mask.resize((w, h), Image.LANCZOS)
    out = Image.new("RGB", (w, h), TRACK_BG)
    out.paste(img.convert("RGB"), (0, 0), mask)
    return out



def dialog_background(sc):
    k = sc.k
    w, h = sc(300), sc(150)
    img = Image.new("RGBA", (w, h), (0, 0, 0, 0))
    d = ImageDraw.Draw(img)
    fill_region(d, scaled_region(sc, DIALOG_REGION, 300, 150), (66, 66, 66, 255))
    field = Image.new("L", (w, h), 0)
    fill_region(ImageDraw.Draw(field), scaled_region(sc, DIALOG_REGION, 300, 150, sc(1)), 255)
    img.paste(BASE + (255,), (0, 0, w, h), field)
    # the accent hairline along the top of the inner field
    hairline = Image.new("RGBA", (w, h), (0, 0, 0, 0))
    hd = ImageDraw.Draw(hairline)
    for x in range(w):
        t = 1 - abs(x / k - 300 / 2) / (300 / 2)
        hd.rectangle([x, sc(1), x, sc(2) - 1], fill=lerp(BASE, ACCENT, 0.3 + 0.6 * t) + (255,))
    img.paste(hairline, (0, 0), ImageChops.multiply(field, hairline.getchannel("A")))
    return img


def finish_background(sc):
    k = sc.k
    w, h = sc(306), sc(93)
    img = Image.new("RGBA", (w, h), (0, 0, 0, 0))
    fill_shape(img, rounded_mask(w, h, 3 * k, 0), Image.new("RGBA", (w, h), (70, 70, 70, 255)))
    fill_shape(img, rounded_mask(w, h, 2 * k, 1 * k), vgradient(w, h, (46, 46, 46), (32, 32, 32)))
    # success badge
    s = sc(44)
    badge = Image.new("RGBA", (s, s), (0, 0, 0, 0))
    fill_shape(badge, rounded_mask(s, s, s // 2, 0), vgradient(s, s, ACCENT_LIGHT, ACCENT_DARK))
    big = Image.new("L", (s * SS, s * SS), 0)
    ImageDraw.Draw(big).line([(12 * SS * k, 23 * SS * k), (19 * SS * k, 30 * SS * k),
                              (32 * SS * k, 15 * SS * k)],
                             fill=255, width=int(3.2 * SS * k), joint="curve")
    badge.paste(Image.new("RGBA", (s, s), (255, 255, 255, 255)), (0, 0),
                big.resize((s, s), Image.LANCZOS))
    img.alpha_composite(badge, (sc(24), (h - s) // 2))
    d = ImageDraw.Draw(img)
    title, note = words("finish")
    d.text((sc(84), sc(22)), title, font=sc.font(20), fill=TEXT + (255,))
    d.text((sc(85), sc(53)), note, font=sc.font(12), fill=MUTED + (255,))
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
    """Dot-matrix continents for the promotion picture (96-DPI positions: the
    same dots at every scale)."""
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


def promotion(sc):
    k = sc.k
    w, h = sc(550), sc(230)
    img = Image.new("RGBA", (w, h), BASE + (255,))
    # deep gradient panel with soft edges into the page colour
    panel = vgradient(w, h, (30, 44, 52), (34, 36, 38))
    fade = Image.new("L", (w, h), 255)
    fd = ImageDraw.Draw(fade)
    for y in range(h):
        e = min(y / (24.0 * k), (h - 1 - y) / (24.0 * k), 1.0)
        fd.line([(0, y), (w - 1, y)], fill=int(255 * max(0.0, e)))
    img = Image.composite(panel, img, fade)
    d = ImageDraw.Draw(img)
    dot = sc(2)
    for x, y in world_dots(550, 230):
        d.rectangle([sc(x), sc(y), sc(x) + dot - 1, sc(y) + dot - 1], fill=(62, 96, 110, 255))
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
            pts.append((x * k, y * k))
        gd.line(pts, fill=ACCENT + (140,), width=sc(1))
    img.alpha_composite(glow)
    halo = Image.new("RGBA", (w, h), (0, 0, 0, 0))
    hd = ImageDraw.Draw(halo)
    for n in nodes:
        r = 9 if n == hub else 6
        hd.ellipse([(n[0] - r) * k, (n[1] - r) * k, (n[0] + r) * k, (n[1] + r) * k],
                   fill=ACCENT + (90,))
    halo = halo.filter(ImageFilter.GaussianBlur(3 * k))
    img.alpha_composite(halo)
    for n in nodes:
        r = 3 if n == hub else 2
        d.ellipse([(n[0] - r) * k, (n[1] - r) * k, (n[0] + r) * k, (n[1] + r) * k],
                  fill=(220, 244, 252, 255))
    # headline on the left
    first, second, line = words("promotion")
    # the headline's two words two blanks apart
    d.text((sc(28), sc(70)), first + "  " + second, font=sc.font(24), fill=TEXT + (255,))
    d.text((sc(29), sc(106)), line, font=sc.font(13),
           fill=(180, 188, 192, 255))
    chip_font = sc.font(11)
    ch = sc(20)
    x = sc(29)
    for chip in ("低延迟", "稳定连接", "一键加速"):
        tw = text_size(chip_font, chip)[0]
        cw = tw + sc(18)
        chip_img = Image.new("RGBA", (cw, ch), (0, 0, 0, 0))
        fill_shape(chip_img, rounded_mask(cw, ch, 10 * k, 0),
                   Image.new("RGBA", (cw, ch), ACCENT + (255,)))
        fill_shape(chip_img, rounded_mask(cw, ch, 9 * k, 1 * k),
                   Image.new("RGBA", (cw, ch), (36, 54, 62, 255)))
        draw_centered_text(chip_img, (0, 0, cw, ch), chip, chip_font, ACCENT_LIGHT + (255,))
        img.alpha_composite(chip_img, (x, sc(138)))
        x += cw + sc(8)
    return img


def banner(sc):
    k = sc.k
    w, h = sc(240), sc(26)
    img = Image.new("RGBA", (w, h), (0, 0, 0, 0))
    f = sc.font(13)
    parts = words("banner")
    sep = sc(16)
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
            d.ellipse([cx - 2 * k, cy - 2 * k, cx + 2 * k, cy + 2 * k], fill=ACCENT + (255,))
            x += sep
    return img


def back_button(sc, hover):
    k = sc.k
    w, h = sc(38), sc(13)
    img = Image.new("RGBA", (w, h), (0, 0, 0, 0))
    colour = ACCENT_LIGHT if hover else MUTED
    big = Image.new("L", (w * SS, h * SS), 0)
    ImageDraw.Draw(big).line([(6 * SS * k, 2.5 * SS * k), (2.5 * SS * k, 6.5 * SS * k),
                              (6 * SS * k, 10.5 * SS * k)],
                             fill=255, width=int(1.3 * SS * k), joint="curve")
    img.paste(Image.new("RGBA", (w, h), colour + (255,)), (0, 0), big.resize((w, h), Image.LANCZOS))
    f = sc.font(12)
    bb = f.getbbox(label("back"))
    ImageDraw.Draw(img).text((sc(11) - bb[0], (h - (bb[3] - bb[1])) / 2 - bb[1]), label("back"),
                             font=f, fill=colour + (255,))
    return img

