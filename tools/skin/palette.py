"""Palette reduction of the skin's pictures and how they are saved; the
resource script that embeds every picture at every scale."""
from PIL import Image

from skin import table

_C = table.parse().colours
# What an indexed picture lies on where it carries no transparent colour.
BASE = _C["base"]
# The flat fills that must meet the page exactly.
PROTECTED = (_C["base"], _C["footer"], _C["footer_line"], _C["track"])

def snap_protected(pal, rgb):
    """Quantizing averages colours; the colours that must meet the page
    exactly (the base and the other flat fills) get their palette entry back."""
    present = set(c for _, c in rgb.getcolors(1 << 20))
    palette = pal.getpalette()
    entries = len(palette) // 3
    changed = False
    for colour in PROTECTED:
        if colour not in present:
            continue
        best = min(range(entries), key=lambda i: sum(
            (palette[i * 3 + k] - colour[k]) ** 2 for k in range(3)))
        changed |= palette[best * 3:best * 3 + 3] != list(colour)
        palette[best * 3:best * 3 + 3] = list(colour)
    # An unchanged palette is left alone: setting it again would store all
    # 256 entries.
    if changed:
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
    see_through = rgba.getchannel("A").point(lambda a: 255 if a < 128 else 0)
    pal.paste(tindex, (0, 0) + pal.size, see_through)
    return pal, tindex


def save_palette(img, path, transparent_rgb=None):
    pal, tindex = to_palette(img, transparent_rgb)
    if tindex is None:
        pal.save(path, optimize=False)
    else:
        pal.save(path, transparency=tindex, optimize=False)


def save_quantized(img_rgb, path, colors, **options):
    """An opaque indexed picture of at most `colors` colours whose flat fills
    keep their exact colour."""
    pal = img_rgb.quantize(colors=colors, method=Image.Quantize.MEDIANCUT,
                           dither=Image.Dither.NONE)
    snap_protected(pal, img_rgb)
    pal.save(path, **options)


def save_rgba(img, path):
    img.convert("RGBA").save(path)


def resource_script(skin):
    lines = ['// Skin images of the user interface: "PNG" resources in language 2052',
             "// (Chinese, PRC), drawn by tools/gen_skin.py. The picture drawn at another",
             "// display scale (pct %) has the id pct * 100 + (id - 200).",
             "LANGUAGE 4, 2"]
    for pct in skin.scales:
        folder = "skin/" if pct == 100 else "skin/%d/" % pct
        lines += ['%d PNG "%s%d.png"' % (table.resource_id(n, pct), folder, n)
                  for n in skin.images.values()]
    return "\n".join(lines) + "\n"
