"""Reads the skin table (controls/skin.table): scales, colours, images, the
words on the pictures and the window regions. The generator of the pictures,
the generator of the headers and the tests all read the skin through this."""
import collections
import os

DEFAULT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "controls",
                       "skin.table")

Skin = collections.namedtuple("Skin", "scales colours images frames words regions")
SECTIONS = ("scales", "colours", "images", "words", "regions")


def parse(path=DEFAULT):
    """The table as a Skin: scales a tuple of percents; colours name -> (r, g, b);
    images name -> id and frames id -> count, both in table order; words
    name -> tuple of words; regions name -> tuple of (x, y)."""
    scales, colours, images, frames, words, regions = [], {}, {}, {}, {}, {}
    section = None
    with open(path, encoding="utf-8") as f:
        for number, raw in enumerate(f, 1):
            line = raw.split("#", 1)[0].strip()
            if not line:
                continue
            where = f"{path}:{number}"
            if line.startswith("[") and line.endswith("]"):
                section = line[1:-1]
                if section not in SECTIONS:
                    raise SystemExit(f"{where}: unknown section [{section}]")
                continue
            fields = line.split()
            if section == "scales":
                scales += [int(v) for v in fields]
            elif section == "colours":
                if len(fields) != 4 or not all(0 <= int(v) <= 255 for v in fields[1:]):
                    raise SystemExit(f"{where}: a colour is: name red green blue (0-255)")
                colours[fields[0]] = tuple(int(v) for v in fields[1:])
            elif section == "images":
                if len(fields) != 3 or int(fields[2]) < 1:
                    raise SystemExit(f"{where}: an image is: name id frames")
                images[fields[0]] = int(fields[1])
                frames[int(fields[1])] = int(fields[2])
            elif section == "words":
                if len(fields) < 2 or fields[0] not in images:
                    raise SystemExit(f"{where}: words are: image word...")
                words[fields[0]] = tuple(fields[1:])
            elif section == "regions":
                points = tuple(tuple(int(v) for v in p.split(",")) for p in fields[1:])
                if len(points) < 3 or any(len(p) != 2 for p in points):
                    raise SystemExit(f"{where}: a region is: name x,y x,y x,y...")
                regions[fields[0]] = points
            else:
                raise SystemExit(f"{where}: line outside a section")
    if not scales or scales[0] != 100 or sorted(set(scales)) != scales:
        raise SystemExit(f"{path}: the scales rise from 100, each once")
    return Skin(tuple(scales), colours, images, frames, words, regions)


def heard(skin, name):
    """What a screen reader hears for a picture: its words joined by one blank."""
    return " ".join(skin.words.get(name, ()))


def resource_id(n, pct):
    """The resource id of picture n drawn at pct percent."""
    return n if pct == 100 else pct * 100 + (n - 200)
