"""The compressed payload (scripts/build --compress) on the realistic payload
(tools/gen_realistic_payload.py), side by side in one run: the installer stored and
compressed, NSIS stored, zlib and lzma (solid), the MSI and the floors; payload
parts (each installer less the same installer built from a one-file payload),
extraction, whole silent run, peak private memory. And the codec candidates on the
same bytes, measured with Debian's own programs: sizes and decoding time."""

import os
import shutil
import statistics
import subprocess
import time

from .builds import build_installer, build_peers, payload_entries
from .common import BENCH, log
from .contenders import Contender, contenders_for, link_into
from .measurements import run_contenders
from .report import summary

ONE_FILE = os.path.join(BENCH, "payload-one")


def make_one_file():
    """The one-file payload the payload parts are measured against."""
    if os.path.isdir(ONE_FILE):
        shutil.rmtree(ONE_FILE)
    os.makedirs(ONE_FILE)
    with open(os.path.join(ONE_FILE, "readme.txt"), "wb") as f:
        f.write(b"one file\r\n")
    return ONE_FILE


def timed(cmd, runs=3, stdin=None):
    """Median seconds of cmd with its output thrown away."""
    times = []
    for _ in range(runs):
        t = time.monotonic()
        with open(stdin, "rb") if stdin else open(os.devnull, "rb") as i:
            subprocess.run(cmd, stdin=i, stdout=subprocess.DEVNULL, check=True)
        times.append(time.monotonic() - t)
    return statistics.median(times)


def codec_candidates(build, zbuild):
    """{candidate: (bytes, decode seconds or None)} of the realistic payload, in
    install order, as one stream or file by file."""
    work = os.path.join(BENCH, "codecs")
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    stream = os.path.join(work, "stream")
    entries = payload_entries(build)
    with open(stream, "wb") as out:
        for rel, _, _ in entries:
            with open(os.path.join(build, "payload", *rel.split("/")), "rb") as f:
                out.write(f.read())
    out = {}

    def one_stream(name, compress, decompress, suffix):
        packed = stream + suffix
        with open(stream, "rb") as i, open(packed, "wb") as o:
            subprocess.run(compress, stdin=i, stdout=o, check=True)
        out[name] = (os.path.getsize(packed), timed(decompress, stdin=packed))

    one_stream("zstd -19, long window (27), one stream", ["zstd", "-19", "--long=27", "-T1", "-c"],
               ["zstd", "-d", "--long=27", "-c"], ".zst")
    one_stream("xz -9e (LZMA2), one stream", ["xz", "-9e", "-T1", "-c"], ["xz", "-d", "-c"], ".xz")
    one_stream("gzip -9 (zlib's deflate), one stream", ["gzip", "-9", "-c"], ["gzip", "-d", "-c"], ".gz")
    per_file = 0
    for rel, size, _ in entries:
        if size:
            r = subprocess.run(["gzip", "-9", "-c", os.path.join(build, "payload", *rel.split("/"))],
                               stdout=subprocess.PIPE, check=True)
            per_file += len(r.stdout)
    out["gzip -9 (zlib's deflate), file by file"] = (per_file, None)
    # The installer's own layout: its frames as tools/gen_payload.py made them.
    frames = sorted(f for f in os.listdir(os.path.join(zbuild, "payload.zst")))
    size = sum(os.path.getsize(os.path.join(zbuild, "payload.zst", f)) for f in frames)
    out["zstd -19, 8 MB frames each with the one before as prefix (the installer's)"] = (size, None)
    shutil.rmtree(work, ignore_errors=True)
    return out


def compressed_part(p, runs):
    one = build_installer("one", make_one_file())
    one_z = build_installer("one-z", make_one_file(), compress=True)
    real = build_installer("real", realistic=True)
    real_z = build_installer("real-z", realistic=True, compress=True)
    peers_real = build_peers("real", real)
    peers_one = build_peers("one", one)
    entries = payload_entries(real)
    cs = contenders_for(p, "real", real, peers_real)
    exe = link_into(p, os.path.join(real_z, "DVInstall64.exe"), r"C:\benchbin\real-z")
    t = r"C:\bench\real-dvz"
    cs.insert(1, Contender("dv-z", "DVInstall64 /s, compressed", exe, ["/s", "x", t, "0"], t,
                           kind="dv"))
    log(f"compressed payload: {runs} runs each after one warm-up")
    run_contenders(p, [("real", entries, cs)], runs)
    sizes = {}
    files = {"dv": (real, one, "DVInstall64.exe"), "dv-z": (real_z, one_z, "DVInstall64.exe"),
             "nsis-store": (peers_real, peers_one, "nsis-store.exe"),
             "nsis-zlib": (peers_real, peers_one, "nsis-zlib.exe"),
             "nsis-lzma": (peers_real, peers_one, "nsis-lzma.exe"),
             "msi": (peers_real, peers_one, "peer.msi")}
    for key, (full, single, name) in files.items():
        a, b = os.path.join(full, name), os.path.join(single, name)
        if os.path.exists(a) and os.path.exists(b):
            sizes[key] = {"installer": os.path.getsize(a), "one_file": os.path.getsize(b),
                          "part": os.path.getsize(a) - os.path.getsize(b)}
    log("codec candidates")
    codecs = codec_candidates(real, real_z)
    return {"payload_bytes": sum(s for _, s, _ in entries), "files": len(entries),
            "silent": {c.key: summary(c) for c in cs}, "runs": {c.key: c.runs for c in cs},
            "labels": {c.key: c.label for c in cs}, "sizes": sizes,
            "codecs": {k: list(v) for k, v in codecs.items()}}


def compressed_report(c, header):
    s, sz = c["silent"], c["sizes"]
    lines = ["## The compressed payload on the realistic payload", "",
             header, "",
             f"The realistic payload: {c['files']} files, {c['payload_bytes'] / 1e6:.1f} MB "
             "(tools/gen_realistic_payload.py). Payload part: the installer less the same "
             "installer built from a one-file payload. Times: median of the timed runs.", "",
             "| contender | installer MB | payload part MB | extraction s | whole silent run s "
             "| peak private MB (RssAnon) |", "|---|---|---|---|---|---|"]
    for key, label in c["labels"].items():
        r = s.get(key)
        if not r:
            continue
        size = sz.get(key)
        lines.append(f"| {label} | {size['installer'] / 1e6:.2f} | {size['part'] / 1e6:.2f} | "
                     if size else f"| {label} | - | - | ")
        lines[-1] += f"{r['extraction']:.3f} | {r['wall']:.3f} | {r['rss_anon_mb']:.1f} |"
    lines += ["", "| codec candidate, same bytes in install order | MB | decoding on the host, s |",
              "|---|---|---|"]
    for name, (n, secs) in c["codecs"].items():
        lines.append(f"| {name} | {n / 1e6:.2f} | {'-' if secs is None else f'{secs:.3f}'} |")
    lines += ["", "| target | measured | met |", "|---|---|---|"]
    for what, measured, met in compressed_targets(c):
        lines.append(f"| {what} | {measured} | {'yes' if met else 'no'} |")
    return "\n".join(lines) + "\n"


def compressed_targets(c):
    s, sz, out = c["silent"], c["sizes"], []
    if "dv-z" in sz and "nsis-lzma" in sz:
        f = sz["dv-z"]["part"] / sz["nsis-lzma"]["part"]
        out.append(("payload part at most 1.25x NSIS lzma (solid)'s",
                    f"{f:.2f}x ({sz['dv-z']['part'] / 1e6:.2f} MB against "
                    f"{sz['nsis-lzma']['part'] / 1e6:.2f} MB)", f <= 1.25))
    if "dv-z" in sz and "nsis-zlib" in sz:
        out.append(("payload part smaller than NSIS zlib's",
                    f"{sz['dv-z']['part'] / 1e6:.2f} MB against {sz['nsis-zlib']['part'] / 1e6:.2f} MB",
                    sz["dv-z"]["part"] < sz["nsis-zlib"]["part"]))
    if "dv-z" in s and "dv" in s:
        f = s["dv-z"]["extraction"] / s["dv"]["extraction"]
        out.append(("extraction at most 1.2x the installer's own stored extraction",
                    f"{f:.2f}x ({s['dv-z']['extraction']:.3f} s against {s['dv']['extraction']:.3f} s)",
                    f <= 1.2))
        growth = s["dv-z"]["rss_anon_mb"] - s["dv"]["rss_anon_mb"]
        out.append(("private memory growth under 32 MB over the stored build",
                    f"{growth:+.1f} MB ({s['dv-z']['rss_anon_mb']:.1f} against "
                    f"{s['dv']['rss_anon_mb']:.1f} MB)", growth < 32))
    if "dv-z" in s and "nsis-lzma" in s:
        f = s["nsis-lzma"]["extraction"] / s["dv-z"]["extraction"]
        out.append(("extraction at least 5x faster than NSIS lzma (solid)",
                    f"{f:.1f}x ({s['dv-z']['extraction']:.3f} s against "
                    f"{s['nsis-lzma']['extraction']:.3f} s)", f >= 5))
    return out
