#!/usr/bin/env python3
"""The payload of the installer: a release folder turned into the pieces of the build
that must agree with it.

  gen_payload.py demo LIST OUTDIR ORDER NAME=PROGRAM...
      the demo release folder OUTDIR (deterministic bytes) from manifest/payload.list,
      and ORDER, its resource order (the release's own order: the shipped executable
      has no resource at identifiers 5006, 5037 and 5038). Programs are the project's
      own payload programs, padded with incompressible filler up to the listed size.
  gen_payload.py check DIR [ORDER]
      only the checks of `import`: every problem with the folder's names, exit 1 on any.
  gen_payload.py import DIR ORDER|- TREE GENDIR
      the release folder DIR into the build: TREE (a copy of the files), TREE.list
      (resource order), TREE.sha256, and in GENDIR payload.rc (one "IDV" resource per
      non-empty file, id 5000 + index), payload_list.inc (the InstallManifest's payload
      list) and payload_count.h. The order is ORDER when given (every file once),
      otherwise the paths sorted by code point ("/" separators).
  gen_payload.py import DIR ORDER|- TREE GENDIR --compress ZSTD
      the same, but payload.rc names the compressed payload instead: the files in
      resource order as one stream, cut into frames of at most 8 MB, each compressed
      by the program ZSTD (-19, its content checksum on) with the frame before it as
      its prefix ("IDZ" 1000 + k), and the index of engine/payload_index.h,
      itself one such frame ("IDZ" 1). The frames are kept in TREE.zst/, keyed by
      their bytes, so an unchanged payload is not compressed again.

The table and the resources come from the same scan, so they cannot disagree. A
name the installer could not write faithfully is refused, never changed: it must be
text of code page 936 of at most 259 bytes (a 260-byte manifest record), a valid
Windows file name, and distinct from every other name regardless of letter case.
"""
import concurrent.futures
import hashlib
import os
import random
import re
import stat
import struct
import subprocess
import sys

SEED = "dvinstall-payload-v1"
FIRST_ID = 5000
MAX_BYTES = 259
MAX_COUNT = 0xFFFF - FIRST_ID + 1  # resource identifiers are 16-bit
RESERVED = re.compile(r"^(con|prn|aux|nul|com[1-9]|lpt[1-9])(\..*)?$", re.IGNORECASE)
BAD_CHARS = set('<>:"\\|?*') | {chr(c) for c in range(32)}


# --- the demo release folder -----------------------------------------------------------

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
        sys.exit(f"payload list has {len(entries)} entries, the release has 141")
    return entries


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


def prune(outdir, keep):
    """Removes files of an earlier run that are no longer part of the folder."""
    listed = {os.path.normpath(os.path.join(outdir, p)) for p in keep}
    for root, dirs, files in os.walk(outdir, topdown=False):
        for name in files:
            full = os.path.normpath(os.path.join(root, name))
            if full not in listed:
                os.remove(full)
        for name in dirs:
            full = os.path.join(root, name)
            if not os.listdir(full):
                os.rmdir(full)


def program_bytes(progs, name):
    """The bytes of the stand-in program `name` (programs: NAME=PATH arguments)."""
    if name not in progs:
        sys.exit(f"no program given for {name}")
    with open(progs[name], "rb") as f:
        return f.read()


def cmd_demo(listfile, outdir, orderfile, programs):
    progs = dict(a.split("=", 1) for a in programs)
    entries = read_list(listfile)
    for p, kind, size in entries:
        if kind == "empty":
            data = b""
        elif kind.startswith("prog:"):
            data = program_bytes(progs, kind[5:])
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
        write_if_changed(os.path.join(outdir, p), data)
    prune(outdir, [p for p, _, _ in entries])
    write_if_changed(orderfile, ("\n".join(p for p, _, _ in entries) + "\n").encode())


# --- a release folder --------------------------------------------------------------------

def name_problems(rel):
    """Why the relative path rel ("/" separators) cannot be a payload path, or []."""
    out = []
    try:
        n = len(rel.encode("gbk"))
        if n > MAX_BYTES:
            out.append(f"{n} bytes in code page 936, at most {MAX_BYTES} fit a manifest record")
    except UnicodeEncodeError as e:
        bad = rel[e.start:e.end]
        if any(0xDC80 <= ord(c) <= 0xDCFF for c in bad):
            out.append("the name is not UTF-8 text")
        else:
            out.append("not representable in code page 936 ("
                       + ", ".join(f"U+{ord(c):04X}" for c in bad) + ")")
    for part in rel.split("/"):
        bad = sorted({c for c in part if c in BAD_CHARS})
        if bad:
            out.append(f"{part!r} holds characters a Windows file name cannot: "
                       + " ".join(repr(c) for c in bad))
        if part.endswith((".", " ")):
            out.append(f"{part!r} ends in a full stop or a blank, which Windows drops")
        if RESERVED.match(part):
            out.append(f"{part!r} is a device name on Windows")
    return out


def display(rel):
    return rel.encode("utf-8", "backslashreplace").decode("utf-8")


def scan(folder, orderfile=None):
    """(paths in resource order, problems) of a release folder."""
    problems = []
    if not os.path.isdir(folder):
        return [], [f"{folder}: no such folder"]
    files = []
    for root, dirs, names in os.walk(folder):
        dirs.sort()
        for name in sorted(names) + [d for d in dirs if os.path.islink(os.path.join(root, d))]:
            full = os.path.join(root, name)
            rel = os.path.relpath(full, folder).replace(os.sep, "/")
            try:
                mode = os.stat(full).st_mode
            except OSError as e:
                problems.append(f"{display(rel)}: {e.strerror}")
                continue
            if not stat.S_ISREG(mode):
                problems.append(f"{display(rel)}: not a regular file")
                continue
            files.append(rel)
    seen = {}
    for rel in files:
        for p in name_problems(rel):
            problems.append(f"{display(rel)}: {p}")
        # Windows file names are case-insensitive: two names that differ only in case
        # would be one file, and a file cannot also be a directory.
        parts = rel.lower().split("/")
        for k in range(1, len(parts) + 1):
            key = "/".join(parts[:k])
            kind = "file" if k == len(parts) else "folder"
            other = seen.setdefault(key, (rel, kind))
            if other[0] != rel and (kind == "file" or other[1] == "file"):
                problems.append(f"{display(rel)}: the same name as {display(other[0])} "
                                f"on Windows, where letter case does not count")
    if not files and not problems:
        problems.append(f"{folder}: no files")
    if len(files) > MAX_COUNT:
        problems.append(f"{folder}: {len(files)} files, at most {MAX_COUNT} resources fit")
    order = sorted(files)
    if orderfile:
        with open(orderfile, encoding="utf-8") as f:
            wanted = [l.rstrip("\n") for l in f if l.strip()]
        counts = {}
        for p in wanted:
            counts[p] = counts.get(p, 0) + 1
        problems += [f"order {orderfile}: {display(p)} listed {n} times"
                     for p, n in counts.items() if n > 1]
        problems += [f"order {orderfile}: {display(p)} is not in the folder"
                     for p in counts if p not in set(files)]
        problems += [f"order {orderfile}: {display(p)} is missing"
                     for p in files if p not in counts]
        order = wanted
    return order, problems


def c_literal(text):
    out = []
    for b in text.encode("gbk"):
        if 0x20 <= b < 0x7F and chr(b) not in '"\\?':
            out.append(chr(b))
        else:
            out.append("\\%03o" % b)
    return '"' + "".join(out) + '"'


def rc_string(path):
    return '"' + path.replace("\\", "\\\\").replace('"', '\\"') + '"'


def refuse(folder, problems):
    print(f"payload folder {folder} refused; nothing built:", file=sys.stderr)
    for p in problems:
        print(f"  {p}", file=sys.stderr)
    sys.exit(1)


def cmd_check(folder, orderfile):
    order, problems = scan(folder, orderfile)
    if problems:
        refuse(folder, problems)
    print(f"payload folder {folder}: {len(order)} files")


# --- the compressed payload ----------------------------------------------------------

INDEX_ID = 1
FIRST_FRAME_ID = 1000
FRAME_BYTES = 8 << 20          # kMaxFrameCapacity of engine/payload_index.h
ZSTD_ARGS = ["-19", "--check", "-q", "--no-progress", "-T1"]
INDEX_FLAG_CHAINED = 1


def zstd_frame(zstd, cache, data, prefix):
    """data compressed into one frame (prefix: the bytes it may refer back to)."""
    key = hashlib.sha256(b"|".join([" ".join(ZSTD_ARGS).encode(), zstd_version(zstd),
                                    hashlib.sha256(prefix).digest(),
                                    hashlib.sha256(data).digest()])).hexdigest()
    out = os.path.join(cache, key + ".zst")
    if os.path.exists(out):
        return out
    tmp = out + f".{os.getpid()}.tmp"
    src, pre = tmp + ".in", tmp + ".prefix"
    with open(src, "wb") as f:
        f.write(data)
    args = [zstd] + ZSTD_ARGS
    if prefix:
        with open(pre, "wb") as f:
            f.write(prefix)
        args.append(f"--patch-from={pre}")
    # zstd prints advice on --patch-from however quiet it is asked to be: shown
    # only when it fails.
    done = subprocess.run(args + ["-o", tmp, "-f", src], capture_output=True)
    if done.returncode != 0:
        sys.exit(f"{zstd} failed: {done.stderr.decode(errors='replace')}")
    for t in (src, pre):
        if os.path.exists(t):
            os.remove(t)
    os.replace(tmp, out)
    return out


_versions = {}


def zstd_version(zstd):
    if zstd not in _versions:
        _versions[zstd] = subprocess.run([zstd, "-V"], check=True, capture_output=True).stdout
    return _versions[zstd]


def compress_payload(folder, order, tree, zstd):
    """(index frame path, [frame paths]) of the payload in resource order."""
    cache = tree.rstrip("/") + ".zst"
    os.makedirs(cache, exist_ok=True)
    stream, sizes, digests = bytearray(), [], []
    for rel in order:
        with open(os.path.join(folder, rel), "rb") as f:
            data = f.read()
        if len(data) >= 1 << 32:
            sys.exit(f"{display(rel)}: 4 GB or more, a payload file must be smaller")
        stream += data
        sizes.append(len(data))
        digests.append(hashlib.sha256(data).digest())
    chunks = [bytes(stream[i:i + FRAME_BYTES]) for i in range(0, len(stream), FRAME_BYTES)]
    if len(chunks) > 60000:
        sys.exit("the payload needs more than 60000 frames")
    # Each frame needs only its own bytes and its prefix's: they compress side by side.
    with concurrent.futures.ThreadPoolExecutor(os.cpu_count() or 1) as pool:
        frames = list(pool.map(lambda k: zstd_frame(zstd, cache, chunks[k],
                                                    chunks[k - 1] if k else b""),
                               range(len(chunks))))
    capacity = max((len(c) for c in chunks), default=FRAME_BYTES)
    index = (b"DVZ1" + struct.pack("<4I", len(order), len(chunks), capacity, INDEX_FLAG_CHAINED)
             + b"".join(struct.pack("<I", len(c)) for c in chunks)
             + b"".join(struct.pack("<I", n) for n in sizes) + b"".join(digests))
    index_frame = zstd_frame(zstd, cache, index, b"")
    keep = {os.path.basename(p) for p in frames + [index_frame]}
    for name in os.listdir(cache):
        if name not in keep:
            os.remove(os.path.join(cache, name))
    return index_frame, frames


def cmd_import(folder, orderfile, tree, gendir, zstd=None):
    order, problems = scan(folder, orderfile)
    if problems:
        refuse(folder, problems)
    rc = [f"// The payload of {len(order)} files, generated by tools/gen_payload.py.\n"]
    inc = ["// Generated by tools/gen_payload.py: the payload paths in resource order.\n"]
    sums = []
    for i, rel in enumerate(order):
        with open(os.path.join(folder, rel), "rb") as f:
            data = f.read()
        dest = os.path.join(tree, rel)
        write_if_changed(dest, data)
        sums.append(f"{hashlib.sha256(data).hexdigest()}  {rel}")
        inc.append(f"    {c_literal(rel)},\n")
        # An empty file has no resource: the installer writes an empty file for it.
        if data and not zstd:
            rc.append(f"{FIRST_ID + i} IDV {rc_string(os.path.abspath(dest))}\n")
    prune(tree, order)
    if zstd:
        index_frame, frames = compress_payload(folder, order, tree, zstd)
        rc.append(f"// compressed: the index, then {len(frames)} frames in stream order\n")
        rc.append(f"{INDEX_ID} IDZ {rc_string(os.path.abspath(index_frame))}\n")
        for k, frame in enumerate(frames):
            rc.append(f"{FIRST_FRAME_ID + k} IDZ {rc_string(os.path.abspath(frame))}\n")
    base = tree.rstrip("/")
    write_if_changed(base + ".list", ("\n".join(order) + "\n").encode())
    write_if_changed(base + ".sha256", ("\n".join(sums) + "\n").encode())
    write_if_changed(os.path.join(gendir, "payload.rc"), "".join(rc).encode())
    write_if_changed(os.path.join(gendir, "payload_list.inc"), "".join(inc).encode())
    write_if_changed(os.path.join(gendir, "payload_count.h"),
                     ("// Generated by tools/gen_payload.py.\n#pragma once\n"
                      f"constexpr int kPayloadCount = {len(order)};\n").encode())


if __name__ == "__main__":
    a = sys.argv[1:]
    if len(a) >= 4 and a[0] == "demo":
        cmd_demo(a[1], a[2], a[3], a[4:])
    elif len(a) in (2, 3) and a[0] == "check":
        cmd_check(a[1], a[2] if len(a) == 3 and a[2] != "-" else None)
    elif len(a) == 5 and a[0] == "import":
        cmd_import(a[1], None if a[2] in ("-", "") else a[2], a[3], a[4])
    elif len(a) == 7 and a[0] == "import" and a[5] == "--compress":
        cmd_import(a[1], None if a[2] in ("-", "") else a[2], a[3], a[4], a[6])
    else:
        sys.exit(__doc__)
