"""The drawing primitives of the skin's pictures: the display scale, fonts,
gradients, anti-aliased shapes, centred text, frame strips and window regions."""
import math
import os

from PIL import Image, ImageDraw, ImageFont

CJK_FONT = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc"
LATIN_BOLD = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"
SS = 4  # supersampling factor for shapes


class Scale:
    """One display scale. sc(v) is the scaled integer length or position of
    a 96-DPI value v >= 0; sc.k multiplies fractional measures (radii, strokes,
    blurs). At 100 % k is the integer 1, so every product keeps the number and
    the type the 96-DPI drawing has always used."""

    def __init__(self, pct):
        self.pct = pct
        self.k = 1 if pct == 100 else pct / 100

    def __call__(self, v):
        return (v * self.pct + 50) // 100

    def font(self, size, latin=False):
        return font(self(size), latin)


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


def scaled_region(sc, region, w, h, inset=0):
    """The region's points at the scale, every point moved `inset` pixels
    inwards along both axes."""
    return [(sc(x) + (-inset if 2 * x > w else inset), sc(y) + (-inset if 2 * y > h else inset))
            for x, y in region]


def fill_region(d, points, fill):
    """Fills what a window region of these points takes in: the pixels whose
    centre lies inside the (convex) polygon. At a scale the cut corners are no
    longer all at 45 degrees, where a drawn polygon and the region part ways."""
    edges = list(zip(points, points[1:] + points[:1]))
    ys = [y for _, y in points]
    for y in range(min(ys), max(ys)):
        yc = y + 0.5
        xs = [x0 + (yc - y0) * (x1 - x0) / (y1 - y0) for (x0, y0), (x1, y1) in edges
              if min(y0, y1) <= yc < max(y0, y1)]
        first, last = math.floor(min(xs) - 0.5) + 1, math.ceil(max(xs) - 0.5) - 1
        if first <= last:
            d.rectangle([first, y, last, y], fill=fill)

