#!/usr/bin/env python3
"""Turns manifest/payload.list into the pieces of the build that must agree with it.

  gen_payload.py cpp LIST OUT.inc
      the payload list of the InstallManifest: one C string literal per entry.
  gen_payload.py files LIST OUTDIR OUT.rc NAME=PROGRAM...
      the payload tree OUTDIR (deterministic bytes), OUTDIR.list (resource order),
      OUTDIR.sha256, and the resource script with one "IDV" resource per non-empty
      entry, id 5000 + index. Programs are the project's own payload programs,
      padded with incompressible filler up to the listed size.

Both outputs come from the same list, so the table and the resources cannot disagree.
"""
import hashlib
import os
import random
import sys

SEED = "dvinstall-payload-v1"
FIRST_ID = 5000


def read_list(path):
    entries = []
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.rstrip("\n")
            if not line or line.startswith("#"):
                continue
            p, kind, size = line.split("\t")
            entries.append((p, kind, int(size)))
    if len(entries) != 141:
        sys.exit(f"payload list has {len(entries)} entries, the manifest expects 141")
    for p, _, _ in entries:
        if len(p.encode("gbk")) > 259 or "\\" in p or '"' in p:
            sys.exit(f"unusable payload path {p!r}")
    return entries


def c_literal(text):
    out = []
    for b in text.encode("gbk"):
        if 0x20 <= b < 0x7F and chr(b) not in '"\\?':
            out.append(chr(b))
        else:
            out.append("\\%03o" % b)
    return '"' + "".join(out) + '"'


def filler(path, n):
    # SHAKE-256 keyed by the path: deterministic and incompressible.
    return hashlib.shake_256(f"{SEED}|{path}".encode()).digest(n) if n > 0 else b""


WORDS = ("server node region route proxy timeout enable disable port address game "
         "booster mode auto level retry interval cache update channel language url "
         "token version build report ping loss jitter priority rule filter").split()


def text(path, n):
    r = random.Random(f"{SEED}|{path}")
    parts, size, i = [], 0, 0
    ext = path.rsplit(".", 1)[-1]
    while size < n:
        if ext == "json":
            line = f'  "{r.choice(WORDS)}_{i}": "{r.choice(WORDS)}-{r.randrange(10**6)}",\r\n'
        elif "url/" in path:
            line = f"https://{r.choice(WORDS)}{r.randrange(100)}.example.invalid/{r.choice(WORDS)}\r\n"
        else:
            line = f"{r.choice(WORDS)}_{i} = {r.choice(WORDS)} {r.randrange(10**6)}\r\n"
        parts.append(line)
        size += len(line)
        i += 1
    return "".join(parts).encode("ascii")[:n]


def write_if_changed(path, data):
    try:
        with open(path, "rb") as f:
            if f.read() == data:
                return
    except OSError:
        pass
    os.makedirs(os.path.dirname(path) or ".", exist_ok=True)
    tmp = path + ".tmp"
    with open(tmp, "wb") as f:
        f.write(data)
    os.replace(tmp, path)


def cmd_cpp(listfile, out):
    lines = ["// Generated from manifest/payload.list by tools/gen_payload.py.\n"]
    for p, _, _ in read_list(listfile):
        lines.append(f"    {c_literal(p)},\n")
    data = "".join(lines).encode()
    write_if_changed(out, data)


def cmd_files(listfile, outdir, rcfile, programs):
    progs = dict(a.split("=", 1) for a in programs)
    entries = read_list(listfile)
    rc = ["// Generated from manifest/payload.list by tools/gen_payload.py.\n"]
    listing, sums = [], []
    for i, (p, kind, size) in enumerate(entries):
        if kind == "empty":
            data = b""
        elif kind.startswith("prog:"):
            name = kind[5:]
            if name not in progs:
                sys.exit(f"no program given for {name}")
            with open(progs[name], "rb") as f:
                data = f.read()
            # Bytes after the last section are ignored by the loader: the padded
            # program still runs, and the payload keeps the release's sizes.
            if size > len(data):
                data += filler(p, size - len(data))
        elif kind == "bin":
            data = filler(p, size)
        elif kind == "txt":
            data = text(p, size)
        else:
            sys.exit(f"unknown kind {kind}")
        dest = os.path.join(outdir, p)
        write_if_changed(dest, data)
        listing.append(p)
        sums.append(f"{hashlib.sha256(data).hexdigest()}  {p}")
        if kind != "empty":
            rc.append(f'{FIRST_ID + i} IDV "{os.path.abspath(dest)}"\n')
    # Files of an earlier list would make the tree disagree with the resources.
    listed = {os.path.normpath(os.path.join(outdir, p)) for p in listing}
    for root, _, files in os.walk(outdir):
        for name in files:
            if os.path.normpath(os.path.join(root, name)) not in listed:
                os.remove(os.path.join(root, name))
    write_if_changed(outdir.rstrip("/") + ".list", ("\n".join(listing) + "\n").encode())
    write_if_changed(outdir.rstrip("/") + ".sha256", ("\n".join(sums) + "\n").encode())
    write_if_changed(rcfile, "".join(rc).encode())


if __name__ == "__main__":
    if len(sys.argv) >= 4 and sys.argv[1] == "cpp":
        cmd_cpp(sys.argv[2], sys.argv[3])
    elif len(sys.argv) >= 5 and sys.argv[1] == "files":
        cmd_files(sys.argv[2], sys.argv[3], sys.argv[4], sys.argv[5:])
    else:
        sys.exit(__doc__)
