#!/usr/bin/python3
"""Hostile inputs and a messy machine: command lines a user mistypes, links and
look-alike folders in the target, crafted uninstall data, a full drive, a killed
or doubled install. Every row checks, besides its own outcome and exit code,
that the user's data around the install survived byte for byte (the canaries):
nothing outside the target directory is ever destroyed."""

import os
import subprocess
import sys
import time

import machine
import product
from machine import ABSENT, PRESENT, Scenario, plant, write_file

D = r"C:\Games\DroVan"
PRECIOUS = r"C:\Precious"
DOC = r"C:\Docs\毕业论文.docx"
OTHER_KEY = product.UNINSTALL + r"\OtherApp"
CANARIES = {
    PRECIOUS + r"\keep.txt": b"precious",
    PRECIOUS + r"\sub\deep.txt": b"deep",
    DOC: b"thesis, chapter 1",
    # What a drive root holds that the removal list would aim at.
    r"C:\data\mine.txt": b"root data",
    r"C:\log\mine.txt": b"root log",
    r"C:\config\mine.txt": b"root config",
    r"C:\user.ini": b"root ini",
    r"C:\users\Public\Desktop\毕业论文.docx": b"desktop thesis",
}
REFUSED = 2
INCOMPLETE = 4


def canaries():
    return plant(*[write_file(path, data) for path, data in CANARIES.items()],
                 ("setsz", 32, "HKLM", OTHER_KEY, "InstallLocation", r"C:\Other Product"),
                 ("setsz", 32, "HKLM", OTHER_KEY + "_is1", "UninstallString",
                  r'"C:\Other Product\unins000.exe"'))


def with_canaries(state):
    for path, data in CANARIES.items():
        state.file(path, data)
    state.key(32, "HKLM", OTHER_KEY, True)
    state.key(32, "HKLM", OTHER_KEY + "_is1", True)
    return state


def refused(*absent):
    """Nothing reported, written or deleted; exit code 2."""
    def expect(p):
        s = machine.State()
        s.exit = REFUSED
        s.file(r"C:\Windows\install.log", ABSENT)
        for path in (r"C:\drovan.exe", r"C:\uninstall.dat", r"C:\Windows\drovan.exe",
                     r"C:\Windows\system32\drovan.exe") + absent:
            s.file(path, ABSENT)
        for view in (32, 64):
            s.key(view, "HKLM", product.U, False)
            s.key(view, "HKLM", product.MAKER_ROOT, False)
        for path in product.links(p.facts, D):
            s.links[path] = ABSENT
        s.rule("startinstall", product.is_reporter(p.facts), 0)
        return with_canaries(s)
    return expect


def installed(d, client=False, change=None, runs=1, event=0):
    def expect(p):
        s = product.installed(p, p.rig.build, d, client=client, runs=runs, event=event)
        if change:
            change(p, s)
        return with_canaries(s)
    return expect


def incomplete(d, failed, change=None):
    def expect(p):
        s = product.incomplete(p, p.rig.build, d, product.payload_order_pairs(p.rig.build, failed))
        if change:
            change(p, s)
        return with_canaries(s)
    return expect


def args(target, launch="0"):
    return ["/s", "x", target, launch]


def host(p, winpath):
    return p.unix(winpath)


def host_step(fn):
    """A precondition made on the host side (links Wine cannot make itself)."""
    def step(p, ctx):
        fn(p)
    return step


def symlink(link, target):
    """A host symbolic link, which Wine shows as a link (a directory link with the
    reparse-point attribute)."""
    def make(p):
        path = host(p, link)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        os.symlink(os.path.relpath(host(p, target), os.path.dirname(path)), path)
    return host_step(make)


def hardlink(link, target):
    def make(p):
        path = host(p, link)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        os.link(host(p, target), path)
    return host_step(make)


PREVIOUS = write_file(D + r"\uninstall.dat", product.uninstall_dat())


def data_files(build):
    return [rel for rel, _, _ in product.payload(build) if rel.lower().startswith("data\\")]


def link_stays(link):
    """Under Wine a link cannot be removed without touching its target: it stays,
    and the payload files that belonged behind it are not written."""
    def change(p, s):
        s.file(D + "\\" + link, PRESENT)
        s.file(D + r"\uninstall.dat", product.uninstall_dat())
    return change


def data_link_expect(p):
    s = product.incomplete(p, p.rig.build, D, product.payload_order_pairs(
        p.rig.build, [(rel, 1920) for rel in data_files(p.rig.build)]))
    s.file(D + r"\data", PRESENT)
    return with_canaries(s)


def nested_link_expect(p):
    # "data/" is removed except for the link inside it, which is not descended;
    # the payload's data files are written next to it.
    s = product.installed(p, p.rig.build, D, client=False)
    s.file(D + r"\data\sub", PRESENT)
    s.file(D + r"\data\x.txt", ABSENT)
    return with_canaries(s)


def hardlink_expect(p):
    s = product.installed(p, p.rig.build, D, client=False)
    return with_canaries(s)  # the document keeps its bytes; LinkMedic.exe is the payload's


def file_symlink_expect(p):
    return with_canaries(product.incomplete(p, p.rig.build, D, [("dvcore.dll", 1920)]))


SHARE_FOLDER = r"C:\Shares\server-share"
UNC_DIR = r"\\server\share\DroVan"


def share():
    """The share \\\\server\\share as Wine maps one (dosdevices/unc/server/share),
    here onto a folder of the prefix."""
    def make(p):
        unc = os.path.join(p.path, "dosdevices", "unc", "server")
        os.makedirs(unc, exist_ok=True)
        os.symlink(os.path.relpath(host(p, SHARE_FOLDER), unc), os.path.join(unc, "share"))
    return host_step(make)


def unc_expect(p):
    s = product.installed(p, p.rig.build, UNC_DIR, client=False)
    # The same files, seen through the folder the share is.
    for rel, data, _ in product.payload(p.rig.build):
        s.file(SHARE_FOLDER + "\\DroVan\\" + rel, PRESENT)
    return with_canaries(s)


USER_DIR = r"C:\users\Public\Documents\Mine"
USER_FILES = {USER_DIR + r"\data\save.dat": b"save", USER_DIR + r"\log\diary.txt": b"diary",
              USER_DIR + r"\config\mine.json": b"{}", USER_DIR + r"\user.ini": b"[me]"}


def user_folder_expect(p):
    s = product.installed(p, p.rig.build, USER_DIR, client=False)
    for path, data in USER_FILES.items():
        s.file(path, data)
    return with_canaries(s)


def relative_expect(p):
    d = r"C:\Downloads\rel"
    s = product.installed(p, p.rig.build, d, client=False)
    s.file(r"C:\rel", ABSENT)
    s.file(d + r"\data\old.txt", ABSENT)
    return with_canaries(s)


def file_target_expect(p):
    s = machine.State()
    s.exit = INCOMPLETE
    s.file(D, b"a file, not a folder")
    for view in (32, 64):
        s.key(view, "HKLM", product.U, False)
    for path in product.links(p.facts, D):
        s.links[path] = ABSENT
    s.rule("startinstall", product.is_reporter(p.facts), 1)
    s.journal_closed = False
    return with_canaries(s)


TRAIL_5C = r"C:\Games\DV乗"

# Earlier uninstall data of every shape: nothing outside the target and the links
# and keys that point into it is touched.
DAT_SHAPES = [
    ("empty", b""),
    ("1 byte", b"x"),
    ("191 bytes", b"\xb9" * 191),
    ("no zero byte", b"N" * 400),
    ("dots and separators", b"..".ljust(64, b"\0") + b"..\\..\\x".ljust(128, b"\0")),
    ("wildcards", b"*".ljust(64, b"\0") + b"*".ljust(128, b"\0")),
    ("1 MB of noise", bytes((i * 7919 + 13) % 256 for i in range(1 << 20))),
]


def dat_expect(p):
    return with_canaries(product.installed(p, p.rig.build, D, client=False))


def killed_then_rerun(p, ctx, program):
    """The install killed 1.2 s, 2.2 s or 2.8 s into its run (before, during, after
    extraction), then run again: the second run leaves what a clean run leaves."""
    total = 0.0
    for delay in (1.2, 2.2, 2.8):
        proc = subprocess.Popen(["wine", program] + args(D), env=p.env, stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL)
        time.sleep(delay)
        proc.kill()
        proc.wait()
    rc, seconds = p.wine(program, args(D))
    return rc, seconds + total


def killed_expect(p):
    s = product.installed(p, p.rig.build, D, client=False, runs=4)
    # Each killed run reported its start and may or may not have reached the
    # event command; the journal's counts are no longer the point.
    s.journal = [r for r in s.journal if r[0] not in ("startinstall",) and not
                 r[0].startswith("event")]
    s.journal_closed = False
    s.reporter_copies = None
    return with_canaries(s)


def twice_at_once(p, ctx, program):
    """Two installs into one folder at once both end on their own, each with a
    documented code (a file the other one held open is reported, exit 4); a
    third run then leaves what a clean run leaves."""
    t0 = time.monotonic()
    procs = [subprocess.Popen(["wine", program] + args(D), env=p.env, stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL) for _ in range(2)]
    rcs = [proc.wait(180) for proc in procs]
    if not all(rc in (1, INCOMPLETE) for rc in rcs):
        return tuple(rcs), time.monotonic() - t0
    rc, _ = p.wine(program, args(D))
    return rc, time.monotonic() - t0


def twice_expect(p):
    s = product.installed(p, p.rig.build, D, client=False, runs=3)
    s.file(r"C:\Windows\install.log", PRESENT)
    s.journal = [r for r in s.journal if r[0] != "startinstall" and not r[0].startswith("event")]
    s.journal_closed = False
    s.reporter_copies = None
    # One run may have found the other's files and registered a reinstall.
    s.values.pop((32, "HKLM", product.RUN), None)
    return with_canaries(s)


def full_drive(p, ctx, program):
    mnt = os.path.join(p.path, "small")
    os.makedirs(mnt)
    r = subprocess.run(["mount", "-t", "tmpfs", "-o", "size=20m", "tmpfs", mnt],
                       capture_output=True, text=True)
    if r.returncode != 0:
        # A machine that refuses the mount cannot show this row; say so.
        print(f"     (full drive skipped: {r.stderr.strip()})", flush=True)
        return "skipped", 0.0
    os.symlink(mnt, os.path.join(p.path, "dosdevices", "t:"))
    try:
        rc, seconds = p.wine(program, args(r"T:\DroVan"))
    finally:
        subprocess.run(["wineserver", "-k"], env=p.env)
        subprocess.run(["umount", mnt])
    ctx.full_drive_rc = rc
    return rc, seconds


def full_drive_expect(p):
    s = machine.State()
    s.exit = INCOMPLETE
    for view in (32, 64):
        s.key(view, "HKLM", product.U, False)
    for path in product.links(p.facts, r"T:\DroVan"):
        s.links[path] = ABSENT
    s.journal_closed = False
    s.file(r"C:\Windows\install.log", PRESENT)
    return with_canaries(s)


def temp_expect(temp):
    def expect(p):
        s = product.installed(p, p.rig.build, D, client=False)
        if temp is None:
            s.rule("startinstall", product.is_reporter(p.facts), 0)
            s.reporter_copies = None
        else:
            # Started under the short (ASCII) form of its path: a narrow command
            # line is read in the system's code page.
            s.rule("startinstall", lambda e: e["cmd"].endswith("/2 startinstall")
                   and e["cmd"].isascii(), 1)
            s.file(temp, ("dir",))
            s.reporter_copies = None
        return with_canaries(s)
    return expect


SCENARIOS = [
    # Targets that name a drive root, the Windows directory or a device, in
    # their many spellings: refused before anything happens.
    Scenario("empty target from C:\\", args(""), refused(), setup=[canaries()], cwd="C:\\"),
    Scenario("blank target (???)", args("???"), refused(), setup=[canaries()], cwd="C:\\"),
    Scenario("target ? only", args("?"), refused(), setup=[canaries()]),
    Scenario("target C:", args("C:"), refused(), setup=[canaries()]),
    Scenario("target C:\\", args("C:\\"), refused(), setup=[canaries()]),
    Scenario("target C:/", args("C:/"), refused(), setup=[canaries()]),
    Scenario("target C:\\Games\\..", args(r"C:\Games\.."), refused(), setup=[canaries()]),
    Scenario("target C:\\windows\\system32", args(r"C:\windows\system32"),
             refused(r"C:\windows\system32\LinkMedic.exe"), setup=[canaries()], own_files=True),
    Scenario("target C:\\WINDOWS", args(r"C:\WINDOWS"), refused(r"C:\windows\LinkMedic.exe"),
             setup=[canaries()], own_files=True),
    Scenario("target naming a device (CON)", args(r"C:\Games\CON"), refused(),
             setup=[canaries()]),
    Scenario("target share root \\\\server\\share\\", args("\\\\server\\share\\"), refused(),
             setup=[canaries()]),
    Scenario("a folder below a share \\\\server\\share\\DroVan: installed there", args(UNC_DIR),
             unc_expect, setup=[canaries(), plant(("mkdir", SHARE_FOLDER)), share()]),
    Scenario("target of 10 000 characters", args("C:\\" + "x" * 10000), refused(),
             setup=[canaries()]),
    Scenario("target with an unpaired surrogate", ["/s", "x", b"C:\\Games\\\xed\xa0\x80x", "0"],
             refused(), setup=[canaries()]),
    # Targets that resolve somewhere sound.
    Scenario("trailing dots and blanks: the folder Windows uses", args(r"C:\Games\DroVan. ."),
             installed(D), setup=[canaries()]),
    Scenario("relative target installs under the current directory", args("rel"),
             relative_expect, cwd=r"C:\Downloads",
             setup=[canaries(), plant(write_file(r"C:\Downloads\rel\uninstall.dat",
                                                 product.uninstall_dat()),
                                      write_file(r"C:\Downloads\rel\data\old.txt", b"old"))]),
    Scenario("last byte 0x5C with client 1: the client starts", args(TRAIL_5C, "1"),
             installed(TRAIL_5C, client=True), setup=[canaries()]),
    Scenario("target exists as a file: exit 4, the file kept", args(D), file_target_expect,
             setup=[canaries(), plant(write_file(D, b"a file, not a folder"))]),
    # Links in the target.
    Scenario("data is a link to another folder: nothing behind it touched",
             args(D), data_link_expect,
             setup=[canaries(), plant(PREVIOUS), symlink(D + r"\data", PRECIOUS)]),
    Scenario("a link nested below data: nothing behind it touched", args(D), nested_link_expect,
             setup=[canaries(), plant(PREVIOUS, write_file(D + r"\data\x.txt", b"x")),
                    symlink(D + r"\data\sub", PRECIOUS)]),
    Scenario("a payload file is a hard link to a document: replaced, not written through",
             args(D), hardlink_expect, setup=[canaries(), hardlink(D + r"\LinkMedic.exe", DOC)]),
    Scenario("a payload file is a symbolic link to a document: the document kept",
             args(D), file_symlink_expect,
             setup=[canaries(), symlink(D + r"\dvcore.dll", DOC)]),
    # A folder of the user's that holds no earlier install: the removal list stays out.
    Scenario("a user's folder with data, log, config: kept", args(USER_DIR), user_folder_expect,
             setup=[canaries(), plant(*[write_file(k, v) for k, v in USER_FILES.items()])]),
    # Temporary folders.
    # (Windows takes TEMP from the user's environment in the registry.)
    Scenario("TEMP in a folder with a non-ASCII name", args(D), temp_expect(r"C:\Temp\é"),
             setup=[canaries(), plant(("mkdir", r"C:\Temp\é\x"),
                                      ("setsz", 64, "HKCU", "Environment", "TEMP", r"C:\Temp\é"),
                                      ("setsz", 64, "HKCU", "Environment", "TMP", r"C:\Temp\é"))]),
    Scenario("TEMP pointing at a missing folder", args(D), temp_expect(None),
             setup=[canaries(), plant(("setsz", 64, "HKCU", "Environment", "TEMP", r"C:\NoTemp"),
                                      ("setsz", 64, "HKCU", "Environment", "TMP", r"C:\NoTemp"))]),
    # Process faults.
    Scenario("killed at 1.2, 2.2 and 2.8 s, then run again", args(D), killed_expect,
             setup=[canaries()], action=killed_then_rerun, timeout=300),
    Scenario("two installs at once into one folder", args(D), twice_expect,
             setup=[canaries()], action=twice_at_once),
] + [
    Scenario(f"earlier {name} {shape}", args(D), dat_expect,
             setup=[canaries(), plant(write_file(D + "\\" + name, data))])
    for name in ("uninstall.dat", "unins000.dat")
    for shape, data in DAT_SHAPES
    if name == "uninstall.dat" or shape in ("empty", "dots and separators", "1 MB of noise")
]

if os.geteuid() == 0:
    SCENARIOS.append(Scenario("a full drive: exit 4, install.log says which files",
                              args(r"T:\DroVan"), full_drive_expect, setup=[canaries()],
                              action=full_drive))

if __name__ == "__main__":
    sys.exit(machine.main("hostile inputs and a messy machine", SCENARIOS))
