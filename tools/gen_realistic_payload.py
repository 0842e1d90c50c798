#!/usr/bin/env python3
"""A release folder whose bytes compress like a real release's, for the compressed
payload's benchmark and tests.

  gen_realistic_payload.py LIST OUTDIR ORDER NAME=PROGRAM...

The folder has the demo payload's shape: the same 141 paths of manifest/payload.list
in the same folders and order (ORDER), the project's own payload programs where the
list names one. The demo fills its files with random bytes, which no codec shrinks;
here every byte comes from files the machine's Debian packages install:

  bin     a Windows PE library of Wine (x86_64-windows and i386-windows) or of
          mingw-w64, the one nearest the listed size, each used once;
  prog    the project's program, followed (where the list pads it) by such a
          library, as a real program carries its data after its last section
          (the loader ignores those bytes);
  txt     the Mozilla certificate bundle of ca-certificates (cacert.pem) or the
          copyright and Debian changelog texts of the packages scripts/deps
          installs, cut at a line end near the size;
  empty   an empty file.

The choice depends only on those packages' files: the same package versions give the
same folder, byte for byte, whatever else the machine has installed (no file of a
package outside these lists is read). Wine's i386 libraries come with the 32-bit
lane (scripts/deps sets it up); without them the tool refuses rather than make
another folder. Nothing is committed but this tool.
"""
import glob
import gzip
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import gen_payload  # noqa: E402

PE_POOLS = (
    "/usr/lib/x86_64-linux-gnu/wine/x86_64-windows/*.dll",
    "/usr/lib/i386-linux-gnu/wine/i386-windows/*.dll",
    "/usr/lib/x86_64-linux-gnu/wine/i386-windows/*.dll",
    "/usr/x86_64-w64-mingw32/lib/*.dll",
    "/usr/i686-w64-mingw32/lib/*.dll",
)
CERTS = "/usr/share/ca-certificates/mozilla/*.crt"
# Packages scripts/deps installs; their texts, in this order.
TEXT_PACKAGES = ("wine", "mingw-w64-common", "gcc-mingw-w64-base", "binutils-mingw-w64-x86-64",
                 "cmake", "ninja-build", "python3", "xvfb", "googletest", "osslsigncode")


def pe_pool():
    """(size, path) of every distinct PE library, sorted: deterministic."""
    seen, pool = set(), []
    for pattern in PE_POOLS:
        for path in sorted(glob.glob(pattern)):
            real = os.path.realpath(path)
            if real in seen or not os.path.isfile(real):
                continue
            with open(real, "rb") as f:
                if f.read(2) != b"MZ":
                    continue
            seen.add(real)
            pool.append((os.path.getsize(real), real))
    for pattern in PE_POOLS[:2]:
        if len(glob.glob(pattern)) < 100:
            sys.exit(f"gen_realistic_payload: no Wine libraries at {pattern} "
                     "(scripts/deps installs Wine and sets up the 32-bit lane)")
    return pool


def take_nearest(pool, used, size):
    best = None
    for n, path in pool:
        if path in used:
            continue
        key = (abs(n - size), path)
        if best is None or key < best[0]:
            best = (key, path)
    used.add(best[1])
    with open(best[1], "rb") as f:
        return f.read()


def package_texts():
    out = []
    for package in TEXT_PACKAGES:
        doc = os.path.join("/usr/share/doc", package)
        for name in ("copyright", "changelog.Debian.gz"):
            path = os.path.join(doc, name)
            if os.path.isfile(path):
                with (gzip.open if name.endswith(".gz") else open)(path, "rb") as f:
                    out.append(f.read())
    return out


def read_all(pattern):
    out = []
    for path in sorted(glob.glob(pattern)):
        if os.path.isfile(path):
            with open(path, "rb") as f:
                out.append(f.read())
    return out


class TextSource:
    """Consecutive pieces of one long text, each ending at a line end."""

    def __init__(self, parts):
        self.text = b"".join(parts)
        self.at = 0
        if len(self.text) < 1 << 17:
            sys.exit("gen_realistic_payload: too little text under /usr/share/doc of "
                     + ", ".join(TEXT_PACKAGES) + " (scripts/deps installs them)")

    def take(self, size):
        if self.at + size + 4096 > len(self.text):
            self.at = 0
        end = self.text.find(b"\n", self.at + size)
        end = len(self.text) if end < 0 else end + 1
        piece = self.text[self.at:end]
        self.at = end
        return piece


def certificates(size):
    out = b""
    for cert in read_all(CERTS):
        out += cert
        if len(out) >= size:
            break
    if not out:
        sys.exit("gen_realistic_payload: no certificates under /usr/share/ca-certificates")
    return out


def main(listfile, outdir, orderfile, programs):
    progs = dict(a.split("=", 1) for a in programs)
    entries = gen_payload.read_list(listfile)
    pool = pe_pool()
    used = set()
    texts = TextSource(package_texts())
    for p, kind, size in entries:
        if kind == "empty":
            data = b""
        elif kind.startswith("prog:"):
            data = gen_payload.program_bytes(progs, kind[5:])
            if size > len(data):
                data += take_nearest(pool, used, size - len(data))
        elif kind == "bin":
            data = take_nearest(pool, used, size)
        elif kind == "txt":
            data = certificates(size) if p.endswith(".pem") else texts.take(size)
        else:
            sys.exit(f"unknown kind {kind}")
        gen_payload.write_if_changed(os.path.join(outdir, p), data)
    gen_payload.prune(outdir, [p for p, _, _ in entries])
    gen_payload.write_if_changed(orderfile, ("\n".join(p for p, _, _ in entries) + "\n").encode())


if __name__ == "__main__":
    a = sys.argv[1:]
    if len(a) < 3 or a[0] in ("-h", "--help"):
        sys.exit(__doc__)
    main(a[0], a[1], a[2], a[3:])
