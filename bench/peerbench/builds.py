"""The payloads and the builds: the installer at three payload sizes and the peers of
each payload (bench/peers/), all under build/bench/."""

import hashlib
import os
import shutil

from .common import BENCH, BENCH_SRC, ROOT, log, run_logged

def tree_stamp(build):
    with open(os.path.join(build, "payload.sha256"), "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()


def write_if_stale(folder, stamp, make):
    """Makes folder with make(folder) unless it was made from the same stamp."""
    mark = folder + ".stamp"
    if os.path.isdir(folder) and os.path.exists(mark) and open(mark).read() == stamp:
        return
    if os.path.exists(folder):
        shutil.rmtree(folder)
    tmp = folder + ".tmp"
    if os.path.exists(tmp):
        shutil.rmtree(tmp)
    os.makedirs(tmp)
    make(tmp)
    os.rename(tmp, folder)
    with open(mark, "w") as f:
        f.write(stamp)


def copy_name(rel, k):
    """config/app.json -> config/app~2.json (the K-th copy of a payload file)."""
    folder, _, name = rel.rpartition("/")
    stem, dot, ext = name.rpartition(".")
    new = f"{stem}~{k}.{ext}" if dot and stem else f"{name}~{k}"
    return f"{folder}/{new}" if folder else new


def make_5x(build1x):
    """The demo payload and four copies of each file, every byte of copy K shifted by
    K (mod 256): distinct files (NSIS stores identical files once) that compress like
    the originals. Order: the release's order, then each copy round in that order."""
    with open(os.path.join(build1x, "payload.list"), encoding="utf-8") as f:
        names = [l.rstrip("\n") for l in f if l.strip()]
    src = os.path.join(build1x, "payload")

    folder = os.path.join(BENCH, "payload-5x")
    order_file = folder + ".order"

    def make(out):
        order = []
        for k in range(5):
            table = bytes((b + k) % 256 for b in range(256))
            for rel in names:
                new = rel if k == 0 else copy_name(rel, k)
                with open(os.path.join(src, *rel.split("/")), "rb") as f:
                    data = f.read()
                dest = os.path.join(out, *new.split("/"))
                os.makedirs(os.path.dirname(dest), exist_ok=True)
                with open(dest, "wb") as f:
                    f.write(data.translate(table))
                order.append(new)
        with open(order_file, "w", encoding="utf-8") as f:
            f.write("\n".join(order) + "\n")

    write_if_stale(folder, tree_stamp(build1x), make)
    return folder, order_file


SMALL_FOLDERS, SMALL_PER_FOLDER, SMALL_SIZE = 50, 100, 4096


def make_small():
    """5000 files of 4 KB (incompressible), 100 in each of 50 folders."""
    def make(out):
        for d in range(SMALL_FOLDERS):
            folder = os.path.join(out, "data", f"d{d:02d}")
            os.makedirs(folder)
            for i in range(SMALL_PER_FOLDER):
                name = f"data/d{d:02d}/f{i:03d}.bin"
                with open(os.path.join(folder, f"f{i:03d}.bin"), "wb") as f:
                    f.write(hashlib.shake_256(name.encode()).digest(SMALL_SIZE))

    folder = os.path.join(BENCH, "payload-small")
    write_if_stale(folder, f"v1 {SMALL_FOLDERS} {SMALL_PER_FOLDER} {SMALL_SIZE}", make)
    return folder


# The three installers differ only in their payload (its table and resources): they
# are built in turn in one build tree, each switch rebuilding only those and the link,
# and what the runs need of each is kept under build/bench/kept/<name>/.
TREE = "build/bench/1x"
KEPT = os.path.join(BENCH, "kept")


def build_installer(name, payload=None, order=None, realistic=False, compress=False):
    """The installer with this payload through scripts/build in the shared tree (the
    tests' own program set, no unit tests); returns build/bench/kept/<name> with its
    DVInstall64.exe, payload/, payload.list, payload.sha256 and the probes."""
    env = dict(os.environ, BUILD_DIR=TREE, DIST_DIR=f"{TREE}/dist", ARCHS="x86_64", TESTS="OFF")
    cmd = [os.path.join(ROOT, "scripts", "build")]
    if payload:
        cmd += ["--payload", payload]
    if order:
        cmd += ["--payload-order", order]
    if realistic:
        cmd.append("--realistic-payload")
    if compress:
        cmd.append("--compress")
    took = run_logged(cmd, f"build-{name}.log", env)
    tree = os.path.join(ROOT, TREE, "x86_64")
    kept = os.path.join(KEPT, name)
    if os.path.exists(kept):
        shutil.rmtree(kept)
    os.makedirs(os.path.join(kept, "tests"))
    for f in ("DVInstall64.exe", "payload.list", "payload.sha256",
              os.path.join("tests", "probe.exe"), os.path.join("tests", "uiprobe.exe"),
              # The package check's bench builds (check_bench.py).
              os.path.join("tests", "DVInstallNoCheck.exe"), os.path.join("tests", "check_time.exe")):
        shutil.copy2(os.path.join(tree, f), os.path.join(kept, f))
    shutil.copytree(os.path.join(tree, "payload"), os.path.join(kept, "payload"))
    if compress:
        shutil.copytree(os.path.join(tree, "payload.zst"), os.path.join(kept, "payload.zst"))
    # The tests' modules generated with the build (the wizard's layout, the exit
    # codes): the wizard part drives the windows from them.
    os.makedirs(os.path.join(kept, "generated"))
    for f in os.listdir(os.path.join(tree, "generated")):
        if f.endswith(".py"):
            shutil.copy2(os.path.join(tree, "generated", f), os.path.join(kept, "generated", f))
    log(f"build {name}: {took:.0f} s")
    return kept


# Which peers each payload gets: the MSI and the compressing NSIS builds are left out
# of the many-small-files payload (each would add minutes of building for a figure
# the targets do not ask for).
PEER_KINDS = {"1x": ["nsis-store", "nsis-zlib", "nsis-lzma", "msi", "raw"],
              "5x": ["nsis-store", "nsis-zlib", "nsis-lzma", "msi", "raw"],
              "small": ["nsis-store", "raw"],
              # The realistic payload and the one-file payload its sizes are measured
              # against (bench/peerbench/compressed.py).
              "real": ["nsis-store", "nsis-zlib", "nsis-lzma", "msi", "raw"],
              "one": ["nsis-store", "nsis-zlib", "nsis-lzma", "msi"]}
PEER_BUILDER = os.path.join(BENCH_SRC, "peers", "build_peers.py")
PEER_SOURCES = [PEER_BUILDER, os.path.join(BENCH_SRC, "peers", "raw_write.c")]


def build_peers(name, build):
    """The peers of build's payload tree and order, through bench/peers/build_peers.py
    (makensis, wixl, mingw-w64); rebuilt when the payload or the builder changed."""
    out = os.path.join(BENCH, "peers", name)
    kinds = PEER_KINDS[name]
    h = hashlib.sha256(tree_stamp(build).encode() + " ".join(kinds).encode())
    for src in PEER_SOURCES:
        with open(src, "rb") as f:
            h.update(f.read())
    stamp = h.hexdigest()
    mark = os.path.join(out, ".stamp")
    if os.path.exists(mark) and open(mark).read() == stamp:
        return out
    if os.path.exists(out):
        shutil.rmtree(out)
    took = run_logged(["/usr/bin/python3", PEER_BUILDER, os.path.join(build, "payload"),
                       os.path.join(build, "payload.list"), out] + kinds, f"peers-{name}.log")
    with open(mark, "w") as f:
        f.write(stamp)
    log(f"peers {name} ({' '.join(kinds)}): {took:.0f} s")
    return out


def installer_sizes(builds, peers):
    """{size: {key: bytes}}: each installer file beside the payload it carries."""
    out = {}
    files = {"dv": "DVInstall64.exe", "nsis-store": "nsis-store.exe", "nsis-zlib": "nsis-zlib.exe",
             "nsis-lzma": "nsis-lzma.exe", "msi": "peer.msi", "floor": "raw-write.exe"}
    for size, build in builds.items():
        row = {"payload": sum(s for _, s, _ in payload_entries(build))}
        for key, name in files.items():
            path = os.path.join(build if key == "dv" else peers[size], name)
            if os.path.exists(path):
                row[key] = os.path.getsize(path)
        out[size] = row
    return out


def payload_entries(build):
    """[(relative path, size, sha256)] of the build's payload, in resource order."""
    sums = {}
    with open(os.path.join(build, "payload.sha256"), encoding="utf-8") as f:
        for line in f:
            sha, rel = line.rstrip("\n").split("  ", 1)
            sums[rel] = sha
    with open(os.path.join(build, "payload.list"), encoding="utf-8") as f:
        names = [l.rstrip("\n") for l in f if l.strip()]
    return [(n, os.path.getsize(os.path.join(build, "payload", *n.split("/"))), sums[n])
            for n in names]


def build_write_source():
    out = os.path.join(BENCH, "write_source.exe")
    src = os.path.join(BENCH_SRC, "write_source.c")
    if not os.path.exists(out) or os.path.getmtime(out) < os.path.getmtime(src):
        run_logged(["x86_64-w64-mingw32-gcc", "-O2", "-Wall", "-municode", "-o", out, src],
                   "build-write-source.log")
    return out
