"""The contenders of a silent install: how each is placed in the prefix, started, and
reset before every run, and how its result is checked."""

import hashlib
import os
import shutil
import subprocess
import time

from .common import winerig

UNINSTALL_KEY = r"SOFTWARE\Microsoft\Windows\CurrentVersion\Uninstall"
DISPLAY_NAME = "云梭国际版"


class Contender:
    def __init__(self, key, label, exe, args, target, env=None, kind="exe", product_code=None):
        self.key, self.label, self.exe, self.args = key, label, exe, args
        self.target, self.env, self.kind, self.product_code = target, env or {}, kind, product_code
        self.runs = []


def link_into(p, host_file, win_dir):
    """A hard link (or copy) of host_file in the prefix; its C: path."""
    dest_dir = p.unix(win_dir)
    os.makedirs(dest_dir, exist_ok=True)
    dest = os.path.join(dest_dir, os.path.basename(host_file))
    if os.path.exists(dest):
        os.remove(dest)
    try:
        os.link(host_file, dest)
    except OSError:
        shutil.copyfile(host_file, dest)
    os.chmod(dest, 0o755)
    same_cache_state(dest)
    return win_dir + "\\" + os.path.basename(host_file)


def same_cache_state(path):
    """The file's pages dropped from the page cache and read back once. How a
    file's pages came into the cache (written by the linker, by NSIS's compiler, or
    read from disk) changes how fast a process that maps it runs (5x: the installer
    0.77 s against the idle floor's 1.05 s as built, 0.85 s against 0.91 s after
    this); every contender starts from the same state."""
    subprocess.run(["sync", path], check=False)
    fd = os.open(path, os.O_RDONLY)
    try:
        os.posix_fadvise(fd, 0, 0, os.POSIX_FADV_DONTNEED)
        while os.read(fd, 1 << 20):
            pass
    finally:
        os.close(fd)


PEER_LABELS = (("nsis-store", "NSIS stored"), ("nsis-zlib", "NSIS zlib"),
               ("nsis-lzma", "NSIS lzma (solid)"))


def contenders_for(p, size, build, peers_dir, keys=None, before=None):
    """The installer, the two idle floors (straight from the mapped resource, and
    through a buffer read from the file) and the peers built for this size, each run
    from a C: folder of the prefix into C:\\bench\\<size>-<key>; keys: only these;
    before: the path of an earlier DVInstall64.exe to run beside them."""
    bin_dir = rf"C:\benchbin\{size}"
    t = lambda key: rf"C:\bench\{size}-{key}"
    installer = link_into(p, os.path.join(build, "DVInstall64.exe"), bin_dir)
    floor = link_into(p, os.path.join(peers_dir, "raw-write.exe"), bin_dir)
    out = [
        Contender("dv", "DVInstall64 /s", installer, ["/s", "x", t("dv"), "0"], t("dv"), kind="dv"),
        Contender("floor-idle", "raw-write floor, idle 1000 ms", floor,
                  ["/S", "/D=" + t("floor-idle")], t("floor-idle"),
                  env={"RAW_IDLE_MS": "1000", "RAW_WAY": "mapped"}),
        Contender("floor-buffer", "raw-write floor through a buffer, idle 1000 ms", floor,
                  ["/S", "/D=" + t("floor-buffer")], t("floor-buffer"),
                  env={"RAW_IDLE_MS": "1000", "RAW_WAY": "buffered"}),
    ]
    for key, label in PEER_LABELS:
        path = os.path.join(peers_dir, key + ".exe")
        if os.path.exists(path):
            exe = link_into(p, path, bin_dir)
            out.append(Contender(key, label, exe, ["/S", "/D=" + t(key)], t(key)))
    if os.path.exists(os.path.join(peers_dir, "peer.msi")):
        msi = link_into(p, os.path.join(peers_dir, "peer.msi"), bin_dir)
        with open(os.path.join(peers_dir, "msi.product-code")) as f:
            code = f.read().strip()
        out.append(Contender("msi", "MSI (msiexec /qn)", r"C:\windows\system32\msiexec.exe",
                             ["/i", msi, "/qn", "INSTALLDIR=" + t("msi")], t("msi"), kind="msi",
                             product_code=code))
    if before and os.path.exists(before):
        # An earlier build of the installer, beside the current one (--before).
        exe = link_into(p, before, bin_dir + r"\before")
        out.append(Contender("dv-before", "DVInstall64 /s, the build before", exe,
                             ["/s", "x", t("dv-before"), "0"], t("dv-before"), kind="dv"))
    return [c for c in out if keys is None or c.key in keys]


def forget_install(p, c):
    """Untimed, before every run: the contender's earlier install is gone, so every run
    is a first install (the installer's registration would make the next run a
    reinstall with another event command and the removal list)."""
    if c.kind == "msi":
        p.wine(r"C:\windows\system32\msiexec.exe",
               ["/x", c.product_code, "/qn", "INSTALLDIR=" + c.target], timeout=300)
    elif c.kind == "dv":
        keys = [rf"HKEY_LOCAL_MACHINE\{v}{UNINSTALL_KEY[len('SOFTWARE'):]}\{DISPLAY_NAME}"
                for v in ("SOFTWARE", r"SOFTWARE\Wow6432Node")]
        keys += [rf"HKEY_LOCAL_MACHINE\{v}\velmo" for v in ("SOFTWARE", r"SOFTWARE\Wow6432Node")]
        reg = os.path.join(p.path, "drive_c", "forget.reg")
        with open(reg, "wb") as f:
            f.write(winerig.reg_file("Windows Registry Editor Version 5.00\n\n" +
                                     "".join(f"[-{k}]\n\n" for k in keys)))
        p.host_changed(reg)
        p.wine("regedit", ["/S", r"C:\forget.reg"])
        # Its links go too: a quick-launch link left behind would make every run
        # unpin and delete the old links and pin again, as only a reinstall does
        # (and under Wine each shell verb on a link starts a process).
        import product  # tests/e2e, on the path with winerig; reads DV_BUILD's modules
        for path in product.links(p.facts, c.target):
            if os.path.lexists(p.unix(path)):
                os.remove(p.unix(path))
    target = p.unix(c.target)
    if os.path.lexists(target):
        winerig.remove_tree(target)
    parent = os.path.dirname(target)
    if not os.path.isdir(parent):
        os.makedirs(parent)
        p.host_changed(parent)
    os.sync()
    time.sleep(0.3)


def verify(target, entries):
    for rel, size, sha in entries:
        f = os.path.join(target, *rel.split("/"))
        if not os.path.isfile(f) or os.path.getsize(f) != size:
            return f"{rel} missing or of the wrong size"
        h = hashlib.sha256()
        with open(f, "rb") as fh:
            while chunk := fh.read(1 << 20):
                h.update(chunk)
        if h.hexdigest() != sha:
            return f"{rel}: wrong bytes"
    return None
