#!/usr/bin/python3
"""Hostile inputs and a messy machine: command lines a user mistypes, links and
look-alike folders in the target, crafted uninstall data, a full drive, a killed
or doubled install. Every row checks, besides its own outcome and exit code,
that the user's data around the install survived byte for byte (the canaries):
nothing outside the target directory is ever destroyed."""

import hashlib
import os
import shutil
import subprocess
import sys
import time

import machine
import product
import winerig
from machine import (ABSENT, PRESENT, Scenario, drive_link, hardlink, host, host_step, plant,
                     share_to, symlink, write_file)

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


def folder_link_expect(p):
    # A payload folder with folders below it is a link to another folder: its folders
    # are made below their parents' handles, so nothing is made behind the link (the
    # other folder gets no drivers\); under Wine the link stays, and the files that
    # belonged behind it are not written.
    rels = [rel for rel, _, _ in product.payload(p.rig.build)
            if rel.lower().startswith("netfilter\\")]
    s = product.incomplete(p, p.rig.build, D, product.payload_order_pairs(
        p.rig.build, [(rel, 1920) for rel in rels]))
    s.file(D + r"\netfilter", PRESENT)
    s.file(PRECIOUS + r"\drivers", ABSENT)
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


def unc_expect(p):
    s = product.installed(p, p.rig.build, UNC_DIR, client=False)
    # The same files, seen through the folder the share is.
    for rel, data, _ in product.payload(p.rig.build):
        s.file(SHARE_FOLDER + "\\DroVan\\" + rel, PRESENT)
    return with_canaries(s)


USER_DIR = r"C:\users\Public\Documents\Mine"
USER_FILES = {USER_DIR + r"\data\save.dat": b"save", USER_DIR + r"\log\diary.txt": b"diary",
              USER_DIR + r"\config\mine.json": b"{}", USER_DIR + r"\user.ini": b"[me]"}


def installed_keeping(d, files, change=None):
    """A complete install into d that left files (the user's, another product's) as
    they were."""
    def expect(p):
        s = product.installed(p, p.rig.build, d, client=False)
        for path, data in files.items():
            s.file(path, data)
        if change:
            change(p, s)
        return with_canaries(s)
    return expect


user_folder_expect = installed_keeping(USER_DIR, USER_FILES)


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


def dat_expect(name):
    def expect(p):
        s = product.installed(p, p.rig.build, D, client=False)
        if name == "uninstall.dat":
            # Not in the shape this installer writes: no earlier install, so the
            # removal list leaves it and the new uninstall data replaces it.
            s.file(r"C:\Windows\install.log", product.install_log(D, existed=True))
        return with_canaries(s)
    return expect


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


def cut_files(p, d):
    """What the drive holds below d that is not whole: every file there is a payload
    file with the payload's bytes, or an uninstall.dat as the installer writes it;
    a cut copy of either (a drive that filled up in the middle of it) is named."""
    tree = p.probe([("tree", d)])[0]
    if not tree["exists"]:
        return []
    whole = {rel.lower(): (size, sha) for rel, size, sha in product.payload(p.rig.build)}
    dat = product.uninstall_dat()
    whole["uninstall.dat"] = (len(dat), hashlib.sha256(dat).hexdigest())
    out = []
    for rel, f in sorted(tree["files"].items()):
        want = whole.get(rel.lower())
        if want is None:
            out.append(f"{d}\\{rel}: {f['size']} bytes, no file of the install")
        elif (f["size"], f["sha256"]) != want:
            out.append(f"{d}\\{rel}: cut or wrong, {f['size']} bytes where the install "
                       f"writes {want[0]}")
    return out


def install_on_drive(p, program, mnt):
    """Installs into T:\DroVan with the mounted folder as drive T:; what the drive
    holds is read back while it is there (no file on it may be cut), then it is
    unmounted, once no Wine process holds it."""
    os.symlink(mnt, os.path.join(p.path, "dosdevices", "t:"))
    try:
        rc, seconds = p.wine(program, args(r"T:\DroVan"))
        cut = cut_files(p, r"T:\DroVan")
        if cut:
            raise RuntimeError("the full drive holds files that are not whole:\n    "
                               + "\n    ".join(cut))
        return rc, seconds
    finally:
        subprocess.run(["wineserver", "-k"], env=p.env)
        subprocess.run(["umount", mnt])


def full_drive(p, ctx, program, size="20m"):
    mnt = os.path.join(p.path, "small")
    os.makedirs(mnt)
    r = subprocess.run(["mount", "-t", "tmpfs", "-o", f"size={size}", "tmpfs", mnt],
                       capture_output=True, text=True)
    if r.returncode != 0:
        # A machine that refuses the mount cannot show this row; say so.
        print(f"     (full drive skipped: {r.stderr.strip()})", flush=True)
        return "skipped", 0.0
    rc, seconds = install_on_drive(p, program, mnt)
    ctx.full_drive_rc = rc
    return rc, seconds


def client_only_drive(p, ctx, program):
    # 14 MiB: the client (13.5 MiB) fits, the uninstaller after it does not.
    return full_drive(p, ctx, program, "14m")


def client_only_drive_expect(p):
    # The client is there, the uninstaller is not (no cut copy of it either):
    # the maker key and the client links, no Uninstall entry, no uninstall link.
    d = r"T:\DroVan"
    s = machine.State()
    s.exit = INCOMPLETE
    for view in (32, 64):
        s.key(view, "HKLM", product.U, False)
    s.value(32, "HKLM", product.MAKER, "path", d + r"\drovan.exe")
    for path, link in product.links(p.facts, d).items():
        s.links[path] = link if product.link_names_file(link) == product.CLIENT else ABSENT
    s.journal_closed = False
    s.file(r"C:\Windows\install.log", PRESENT)
    return with_canaries(s)


def full_drive_expect(p):
    # The drive fills up after the first payload files, among them the client,
    # the uninstaller and the repair tool: the product is registered and linked
    # where those files are, in the 32-bit view only.
    s = machine.State()
    s.exit = INCOMPLETE
    s.key(32, "HKLM", product.U, True)
    s.key(64, "HKLM", product.U, False)
    s.links.update(product.links(p.facts, r"T:\DroVan"))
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


def temp_in_windows_expect(shown):
    """TEMP leads into the Windows directory (not its Temp folder): no reporter copy
    is made or run there, and install.log says why the event was skipped (after the
    uninstall data lines, which start it afresh)."""
    def expect(p):
        s = product.installed(p, p.rig.build, D, client=False)
        s.rule("startinstall", product.is_reporter(p.facts), 0)
        s.reporter_copies = None
        s.listings[SYSTEM32 + r"\Ver*.tmp"] = []
        lines = product.log_lines_uninstall_data(D)
        lines.append(f"usage event skipped, TEMP leads into the Windows directory: {shown}")
        for _, _, data in product.registration(D):
            lines += [f"value data: {data}", f"len :{len(data.encode('utf-16-le')) // 2}"]
        s.file(r"C:\Windows\install.log", "".join(l + "\r\n" for l in lines).encode("gbk"))
        return with_canaries(s)
    return expect


SYSTEM_ENVIRONMENT = r"System\CurrentControlSet\Control\Session Manager\Environment"


def temp_unset_expect(p):
    """Neither TEMP nor TMP is set: the system answers with the profile folder, where
    the reporter copy is made and run, and then removed: no copy is left there."""
    s = product.installed(p, p.rig.build, D, client=False)
    profile = p.facts["temp"].rsplit("\\", 1)[0]
    s.rule("startinstall", product.is_reporter(dict(p.facts, temp=profile)), 1)
    s.temp = profile
    s.reporter_copies = 0
    return with_canaries(s)


def temp_is(folder):
    return plant(("setsz", 64, "HKCU", "Environment", "TEMP", folder),
                 ("setsz", 64, "HKCU", "Environment", "TMP", folder))


# --- where a path really leads, and what only this product leaves -----------------

SYSTEM32 = r"C:\windows\system32"


def snapshot(folder):
    """Remembers the names in folder and the bytes of every file there that a payload
    file would replace, for untouched(): the Windows directory must come out of a
    refused run as it went in."""
    def step(p, ctx):
        names = p.probe([("glob", folder + "\\*")])[0]["names"]
        top = {rel.lower() for rel, _, _ in product.payload(ctx.build) if "\\" not in rel}
        hit = [n for n in names if n.lower() in top]
        infos = p.probe([("file", folder + "\\" + n) for n in hit])
        p.snapshots = getattr(p, "snapshots", {})
        p.snapshots[folder] = (names, {folder + "\\" + n: ("sha256", r["size"], r["sha256"])
                                       for n, r in zip(hit, infos) if not r["dir"]})
    return step


def untouched(folder, state, p):
    names, files = p.snapshots[folder]
    state.listings[folder + "\\*"] = names
    state.files.update(files)
    return state


def refused_untouched(folder, *absent):
    def expect(p):
        return untouched(folder, refused(*absent)(p), p)
    return expect


ROOT_DIRS = {r"C:\skin\mine.bmp": b"root skin", r"C:\tmp\mine.tmp": b"root tmp"}


def refused_root(p):
    s = refused()(p)
    s.file(r"C:\uninstall.dat", ("dir",))
    s.file(r"C:\uninst.exe", ("dir",))
    for path, data in ROOT_DIRS.items():
        s.file(path, data)
    return s

OTHER_DIR = r"C:\Games\OtherProduct"
OTHER_FILES = {OTHER_DIR + r"\config\settings.json": b"{other}",
               OTHER_DIR + r"\data\save.dat": b"other save", OTHER_DIR + r"\log\today.log": b"log",
               OTHER_DIR + r"\user.ini": b"[other]", OTHER_DIR + r"\uninst.exe": b"MZ other uninst"}


other_product_expect = installed_keeping(OTHER_DIR, OTHER_FILES)


def folder_marker(p, s):
    """A folder named uninstall.dat is nobody's uninstall data: kept, logged as a
    file that cannot be created."""
    s.file(USER_DIR + r"\uninstall.dat", ("dir",))
    s.file(r"C:\Windows\install.log", product.install_log(USER_DIR, failure=5, existed=True))
    # Without uninstall data the product cannot be removed: incomplete.
    s.exit = INCOMPLETE


folder_marker_expect = installed_keeping(USER_DIR, USER_FILES, folder_marker)


GAMES = r"C:\Games"
OTHER_GAME = GAMES + r"\OtherGame"
OTHER_GAME_KEY = product.UNINSTALL + r"\OtherGame"


def other_game(location):
    """Another product, OtherGame, installed in `location`: its two Uninstall keys
    and its desktop link, which uninstall data in the target names."""
    return plant(("setsz", 32, "HKLM", OTHER_GAME_KEY, "InstallLocation", location),
                 ("setsz", 32, "HKLM", OTHER_GAME_KEY + "_is1", "UninstallString",
                  f'"{location}\\unins000.exe"'),
                 write_file(location + r"\OtherGame.exe", b"MZ other game"))


def other_game_link():
    def step(p, ctx):
        plant(("mklink", p.facts["desktop"] + r"\OtherGame.lnk",
               OTHER_GAME + r"\OtherGame.exe"))(p, ctx)
    return step


OTHER_GAME_DAT = product.uninstall_dat(link="OtherGame.lnk", name="OtherGame")


def other_game_expect(d, link=True):
    def expect(p):
        s = product.installed(p, p.rig.build, d, client=False)
        # The other product's uninstall data marks no earlier install of this one:
        # the removal list leaves it, the new uninstall.dat replaces it.
        s.file(r"C:\Windows\install.log", product.install_log(d, existed=True))
        s.key(32, "HKLM", OTHER_GAME_KEY, True)
        s.key(32, "HKLM", OTHER_GAME_KEY + "_is1", True)
        if link:
            s.links[p.facts["desktop"] + r"\OtherGame.lnk"] = {
                "target": OTHER_GAME + r"\OtherGame.exe"}
        return with_canaries(s)
    return expect


def registered_below_expect(p):
    s = product.installed(p, p.rig.build, GAMES, client=False)
    s.file(GAMES + r"\data\mine.sav", b"mine")
    s.file(GAMES + r"\config\mine.cfg", b"cfg")
    return with_canaries(s)


EARLIER = r"C:\Games\Real"


# A folder a standard user may only add files to (another vendor's, under
# ProgramData), and what marks an earlier install of this product, planted there.
VENDOR = r"C:\ProgramData\OtherVendor"
VENDOR_FILES = {VENDOR + r"\config\settings.json": b"{vendor}",
                VENDOR + r"\data\cache.bin": b"vendor data", VENDOR + r"\log\today.log": b"log",
                VENDOR + r"\user.ini": b"[vendor]", VENDOR + r"\vcruntime140.dll": b"MZ vendor"}
MARKERS = {"drovan.exe": b"MZ planted client", "uninstall.dat": product.uninstall_dat(),
           "unins000.dat": product.inno_log(product.DISPLAY_NAME)}


def vendor_kept_expect(marker):
    # Refused before anything is reported, written or deleted: the vendor's files
    # and the planted marker stay as they were.
    def expect(p):
        s = refused()(p)
        s.files.update(VENDOR_FILES)
        s.file(VENDOR + "\\" + marker, MARKERS[marker])
        return s
    return expect


def through_link_expect(p):
    s = product.installed(p, p.rig.build, r"C:\DroVan", client=False)
    s.file(EARLIER + r"\drovan.exe", PRESENT)
    s.file(EARLIER + r"\data\old.txt", ABSENT)
    return with_canaries(s)


def link_higher_up_expect(p):
    s = product.installed(p, p.rig.build, D, client=False)
    s.file(r"C:\Elsewhere\DroVan\drovan.exe", PRESENT)
    return with_canaries(s)


# --- files written new: uninstall.dat and the shell links --------------------------

def dat_link_kept_expect(p):
    """Under Wine a symbolic link cannot be removed without touching its target: it
    stays, the uninstall data is not written (logged), the rest installs. Windows
    removes the link itself and writes a new file."""
    s = product.installed(p, p.rig.build, D, client=False)
    s.file(D + r"\uninstall.dat", PRESENT)
    s.file(r"C:\Windows\install.log", product.install_log(D, failure=1920, existed=True))
    # Without uninstall data the product cannot be removed: incomplete.
    s.exit = INCOMPLETE
    return with_canaries(s)


def dat_hardlink_expect(p):
    s = product.installed(p, p.rig.build, D, client=False)
    s.file(r"C:\Windows\install.log", product.install_log(D, existed=True))
    return with_canaries(s)


HOSTS = SYSTEM32 + r"\drivers\etc\hosts"


def hosts_expect(p):
    s = dat_link_kept_expect(p)
    s.file(HOSTS, p.snapshots["hosts"])
    return s


def remember_hosts(p, ctx):
    r = p.probe([("file", HOSTS)])[0]
    p.snapshots = getattr(p, "snapshots", {})
    p.snapshots["hosts"] = ("sha256", r["size"], r["sha256"])


MINE = r"C:\users\Public\Documents\mine"
LINK_FILES = {"quick launch": MINE + r"\ql.txt", "taskbar": MINE + r"\tb.txt",
              "start menu": MINE + r"\sm.txt", "desktop": MINE + r"\dt.txt"}


def link_paths(p):
    ls = product.links(p.facts, D)
    by = {}
    for path in ls:
        low = path.lower()
        if "\\user pinned\\taskbar\\" in low:
            by["taskbar"] = path
        elif "\\quick launch\\" in low:
            by["quick launch"] = path
        elif low.startswith(p.facts["desktop"].lower()):
            by["desktop"] = path
        elif path.endswith("\\" + product.SHORTCUT_NAME + ".lnk"):
            by["start menu"] = path
    return by


def links_are(kind):
    """Each of the four link names of the client, in the user's profile, the
    start menu and the public desktop, made a symbolic or hard link to a file of the
    user's before the install."""
    def step(p, ctx):
        plant(*[write_file(f, f.encode()) for f in LINK_FILES.values()])(p, ctx)
        for which, path in link_paths(p).items():
            (symlink if kind == "symbolic" else hardlink)(path, LINK_FILES[which])(p, ctx)
    return step


def link_files_expect(kind):
    def expect(p):
        s = product.installed(p, p.rig.build, D, client=False)
        for which, path in link_paths(p).items():
            s.file(LINK_FILES[which], LINK_FILES[which].encode())
            if kind == "symbolic":
                # Wine 8 cannot remove a symbolic link without following it: the
                # entry stays and gets no shell link (Windows removes the link and
                # writes a new one).
                del s.links[path]
                s.file(path, PRESENT)
        return with_canaries(s)
    return expect


PINNED_ELSEWHERE = r"C:\users\Public\Documents\pinned-elsewhere"


def pinned_folder_link():
    def step(p, ctx):
        folder = p.facts["appdata"] + r"\Microsoft\Internet Explorer\Quick Launch\User Pinned\TaskBar"
        plant(("mkdir", PINNED_ELSEWHERE + r"\x"))(p, ctx)
        path = host(p, folder)
        if os.path.isdir(path) and not os.path.islink(path):
            os.rmdir(path)
        symlink(folder, PINNED_ELSEWHERE)(p, ctx)
    return step


def pinned_folder_expect(p):
    s = product.installed(p, p.rig.build, D, client=False)
    pinned = link_paths(p)["taskbar"]
    del s.links[pinned]
    s.listings[PINNED_ELSEWHERE + "\\*"] = [".", "..", "x"]
    return with_canaries(s)


# --- swapped between the write and the use: a second user's racer ------------------

def racing(folder_of, pattern, planted, min_size=1):
    """The action: a racer (racer.py, a host program) watches the folder and puts
    its own file in place of `pattern` the moment the installer closes it; then the
    installer runs. The racer must have swapped, or the row proves nothing."""
    def action(p, ctx, program):
        folder = folder_of(p)
        report = os.path.join(p.path, "racer.txt")
        plant_file = os.path.join(ctx.build, "tools", "payload", planted)
        racer = subprocess.Popen([sys.executable, os.path.join(os.path.dirname(
            os.path.abspath(__file__)), "racer.py"), host(p, folder), pattern, plant_file,
            report, "--min-size", str(min_size)], stdout=subprocess.PIPE, text=True)
        if racer.stdout.readline().strip() != "ready":
            raise RuntimeError("racer did not start")
        try:
            rc, seconds = p.wine(program, ctx.args)
        finally:
            racer.kill()
            racer.wait()
        swaps = open(report).read().splitlines() if os.path.exists(report) else []
        if not swaps:
            raise RuntimeError(f"the racer never swapped {pattern} in {folder}: no race shown")
        return rc, seconds
    return action


def with_args(a, action):
    def act(p, ctx, program):
        ctx.args = a
        return action(p, ctx, program)
    return act


def is_planted(e):
    return e["note"] == "planted"


def reporter_race_expect(p):
    s = product.installed(p, p.rig.build, D, client=False)
    # Swapped before the check: refused (no event); swapped after it: the held
    # file is the reporter's own and runs, or the swap is seen before the start.
    s.rule("startinstall", product.is_reporter(p.facts), None)
    s.rule("planted program", is_planted, 0)
    s.file(r"C:\Windows\install.log", PRESENT)
    s.reporter_copies = 1
    return with_canaries(s)


def temp_of(p):
    return p.facts["temp"]


def target_of(p):
    return D


def swapped_payload(state, name, d=D):
    machine.without_payload(state, d, name)
    state.file(d + "\\" + name, PRESENT)
    return state


def gone_at_end(p, name):
    """The install.log line of a payload file that another program replaced after
    it was written, in the payload list's spelling: the install is incomplete."""
    rel = next(r for r, _, _ in product.payload(p.rig.build) if r.lower() == name.lower())
    return f"payload file not as written at the end: {D}\\{rel}\r\n".encode("gbk")


def tagcode_race_expect(p):
    s = product.installed(p, p.rig.build, D, client=False)
    swapped_payload(s, "tagcode.dll")
    s.exit = INCOMPLETE
    s.file(r"C:\Windows\install.log", product.install_log(D) + (
        f"not as written, not used: {D}\\tagcode.dll\r\n").encode("gbk") +
        gone_at_end(p, "tagcode.dll"))
    s.file(D + r"\config\subSalesID.txt", ABSENT)
    s.rule("planted library", is_planted, 0)
    return with_canaries(s)


def eventpost_race_expect(p):
    s = product.installed(p, p.rig.build, D, client=False)
    swapped_payload(s, "eventpost.exe")
    lines = product.log_lines_uninstall_data(D) + [f"not as written, not used: {D}\\EventPost.exe"]
    for _, _, data in product.registration(D):
        lines += [f"value data: {data}", f"len :{len(data.encode('utf-16-le')) // 2}"]
    s.exit = INCOMPLETE
    s.file(r"C:\Windows\install.log", "".join(l + "\r\n" for l in lines).encode("gbk") +
           gone_at_end(p, "eventpost.exe"))
    s.rule("event /0 install", product.is_event(D, 0), 0)
    s.rule("planted program", is_planted, 0)
    return with_canaries(s)


def exact_drive(p, ctx, program):
    """A drive that holds exactly the payload: a tmpfs whose size is what the payload
    takes there (measured by laying the payload down in it first), so the payload
    fits and uninstall.dat does not."""
    mnt = os.path.join(p.path, "exact")
    os.makedirs(mnt)
    tree = os.path.join(ctx.build, "payload")

    def mount(size):
        return subprocess.run(["mount", "-t", "tmpfs", "-o", f"size={size}", "tmpfs", mnt],
                              capture_output=True, text=True)
    r = mount("200m")
    if r.returncode != 0:
        print(f"     (exact drive skipped: {r.stderr.strip()})", flush=True)
        return "skipped", 0.0
    shutil.copytree(tree, os.path.join(mnt, "DroVan"), dirs_exist_ok=True)
    st = os.statvfs(mnt)
    used = (st.f_blocks - st.f_bfree) * st.f_frsize
    subprocess.run(["umount", mnt], check=True)
    r = mount(str(used))
    if r.returncode != 0:
        raise RuntimeError(r.stderr)
    winerig.hand_over(mnt)
    return install_on_drive(p, program, mnt)


def exact_drive_expect(p):
    # Every payload file is there, only uninstall.dat did not fit: exit 4, and
    # the product is registered and linked, since its files are there.
    d = r"T:\DroVan"
    s = machine.State()
    s.exit = INCOMPLETE
    for key, name, data in product.registration(d):
        s.value(32, "HKLM", key, name, data)
    product.not_in_other_view(s, p, product.U)
    s.links.update(product.links(p.facts, d))
    lines = [d + r"\uninstall.dat", "create file succeed", "write failed", "error code   112"]
    for _, _, data in product.registration(d):
        lines += [f"value data: {data}", f"len :{len(data.encode('utf-16-le')) // 2}"]
    s.file(r"C:\Windows\install.log", "".join(l + "\r\n" for l in lines).encode("gbk"))
    s.journal_closed = False
    return with_canaries(s)


LANE32_ROWS = []


def lane32(sc):
    """A row the 32-bit lane runs too."""
    LANE32_ROWS.append(sc)
    return sc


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
             unc_expect,
             setup=[canaries(), plant(("mkdir", SHARE_FOLDER)), share_to(SHARE_FOLDER)]),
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
    Scenario("netfilter, a payload folder with a folder below it, is a link to another folder: "
             "nothing made behind it", args(D), folder_link_expect,
             setup=[canaries(), symlink(D + r"\netfilter", PRECIOUS)]),
    Scenario("a link nested below data: nothing behind it touched", args(D), nested_link_expect,
             setup=[canaries(), plant(PREVIOUS, write_file(D + r"\data\x.txt", b"x")),
                    symlink(D + r"\data\sub", PRECIOUS)]),
    Scenario("a payload file is a hard link to a document: replaced, not written through",
             args(D), hardlink_expect, setup=[canaries(), hardlink(D + r"\LinkMedic.exe", DOC)]),
    Scenario("a payload file is a symbolic link to a document: the document kept",
             args(D), file_symlink_expect,
             setup=[canaries(), symlink(D + r"\dvcore.dll", DOC)]),
    # The install directory judged where it really leads (a junction or symbolic link
    # at the target or higher up, a mapped drive letter, a share).
    lane32(Scenario("C:\\DroVan is a link to system32: refused", args(r"C:\DroVan"),
                    refused_untouched(SYSTEM32), own_files=True,
                    setup=[canaries(), snapshot(SYSTEM32), symlink(r"C:\DroVan", SYSTEM32)])),
    lane32(Scenario("a link deeper in the path (C:\\Games\\W is the Windows directory): refused",
                    args(r"C:\Games\W\system32"), refused_untouched(SYSTEM32), own_files=True,
                    setup=[canaries(), snapshot(SYSTEM32), symlink(r"C:\Games\W", r"C:\windows")])),
    lane32(Scenario("a mapped drive letter M: onto the Windows directory: M:\\system32 refused",
                    args(r"M:\system32"), refused_untouched(SYSTEM32), own_files=True,
                    setup=[canaries(), snapshot(SYSTEM32), drive_link("M", r"C:\windows")])),
    lane32(Scenario("a share onto the Windows directory: \\\\server\\share\\system32 refused",
                    args(r"\\server\share\system32"), refused_untouched(SYSTEM32), own_files=True,
                    setup=[canaries(), snapshot(SYSTEM32), share_to(r"C:\windows")])),
    lane32(Scenario("C:\\DroVan is a link to C:\\ with folders uninstall.dat, uninst.exe: refused",
                    args(r"C:\DroVan"), refused_root, own_files=True,
                    setup=[canaries(), plant(*[write_file(k, v) for k, v in ROOT_DIRS.items()],
                                             ("mkdir", r"C:\uninstall.dat\x"),
                                             ("mkdir", r"C:\uninst.exe\x")),
                           symlink(r"C:\DroVan", "C:\\")])),
    lane32(Scenario("C:\\DroVan is a link to a user's folder: refused", args(r"C:\DroVan"),
                    refused(), setup=[canaries(), symlink(r"C:\DroVan", PRECIOUS)])),
    lane32(Scenario("C:\\DroVan is a link to an earlier install of this product: installed",
                    args(r"C:\DroVan"), through_link_expect,
                    setup=[canaries(), plant(write_file(EARLIER + r"\uninstall.dat",
                                                        product.uninstall_dat()),
                                             write_file(EARLIER + r"\data\old.txt", b"old")),
                           symlink(r"C:\DroVan", EARLIER),
                           # Only an administrator's record says an install lives there.
                           plant(("setsz", 32, "HKLM", product.U, "InstallLocation", EARLIER))])),
] + [
    lane32(Scenario(f"C:\\DroVan is a link to another vendor's folder with a planted {m}: refused",
                    args(r"C:\DroVan"), vendor_kept_expect(m),
                    setup=[canaries(), plant(*[write_file(k, v) for k, v in VENDOR_FILES.items()],
                                             write_file(VENDOR + "\\" + m, MARKERS[m])),
                           symlink(r"C:\DroVan", VENDOR)]))
    for m in MARKERS
] + [
    lane32(Scenario("a link higher up (C:\\Games moved elsewhere): installed", args(D),
                    link_higher_up_expect,
                    setup=[canaries(), plant(("mkdir", r"C:\Elsewhere\x")),
                           symlink(r"C:\Games", r"C:\Elsewhere")])),
    # An earlier install is recognised only by what this product leaves.
    Scenario("another product's folder (Uninstall.exe, uninst.exe, config, data, log): kept",
             args(OTHER_DIR), other_product_expect,
             setup=[canaries(), plant(*[write_file(k, v) for k, v in OTHER_FILES.items()],
                                      write_file(OTHER_DIR + r"\Uninstall.exe", b"MZ other"))]),
    Scenario("a folder named uninstall.dat marks no earlier install", args(USER_DIR),
             folder_marker_expect,
             setup=[canaries(), plant(*[write_file(k, v) for k, v in USER_FILES.items()],
                                      ("mkdir", USER_DIR + r"\uninstall.dat\x"))]),
    # Keys and links belong to the earlier install only when they name the directory
    # itself (or a file directly in it).
    Scenario("uninstall data in C:\\Games names OtherGame in C:\\Games\\OtherGame: its keys, link kept",
             args(GAMES), other_game_expect(GAMES),
             setup=[canaries(), other_game(OTHER_GAME), other_game_link(),
                    plant(write_file(GAMES + r"\uninstall.dat", OTHER_GAME_DAT))]),
    Scenario("uninstall data in C:\\Games\\D names OtherGame installed in C:\\Games: its keys kept",
             args(GAMES + r"\D"), other_game_expect(GAMES + r"\D", link=False),
             setup=[canaries(), other_game(GAMES),
                    plant(write_file(GAMES + r"\D\uninstall.dat", OTHER_GAME_DAT))]),
    Scenario("C:\\Games\\DroVan registered, install into C:\\Games: no removal list there",
             args(GAMES), registered_below_expect,
             setup=[canaries(), plant(("setsz", 32, "HKLM", product.U, "InstallLocation",
                                       GAMES + r"\DroVan"),
                                      write_file(GAMES + r"\data\mine.sav", b"mine"),
                                      write_file(GAMES + r"\config\mine.cfg", b"cfg"))]),
    # uninstall.dat and the links are new files, never written through a link.
    lane32(Scenario("uninstall.dat is a symbolic link to a document: the document kept",
                    args(D), dat_link_kept_expect,
                    setup=[canaries(), symlink(D + r"\uninstall.dat", DOC)])),
    Scenario("uninstall.dat is a hard link to a document: replaced, the document kept",
             args(D), dat_hardlink_expect, setup=[canaries(), hardlink(D + r"\uninstall.dat", DOC)]),
    Scenario("uninstall.dat is a symbolic link to drivers\\etc\\hosts: hosts kept", args(D),
             hosts_expect, own_files=True,
             setup=[canaries(), remember_hosts, symlink(D + r"\uninstall.dat", HOSTS)]),
    Scenario("an empty payload file (crashinfo.dat) is a hard link to a document: kept",
             args(D), hardlink_expect, setup=[canaries(), hardlink(D + r"\crashinfo.dat", DOC)]),
    lane32(Scenario("the four client links are symbolic links to the user's files: files kept",
                    args(D), link_files_expect("symbolic"), setup=[canaries(),
                                                                   links_are("symbolic")])),
    Scenario("the four client links are hard links to the user's files: files kept", args(D),
             link_files_expect("hard"), setup=[canaries(), links_are("hard")]),
    lane32(Scenario("the pinned-taskbar folder is a link to another folder: not followed",
                    args(D), pinned_folder_expect, setup=[canaries(), pinned_folder_link()])),
    # Swapped between the write and the use by a second user's racer.
    lane32(Scenario("the reporter copy in TEMP swapped the moment it is closed: planted never runs",
                    args(D), reporter_race_expect, setup=[canaries()],
                    action=with_args(args(D), racing(temp_of, "ver*.tmp", "planted.exe")))),
    lane32(Scenario("tagcode.dll swapped after extraction: not loaded", args(D),
                    tagcode_race_expect, exe="setup+A1.exe",
                    setup=[canaries(), plant(("mkdir", D + r"\x"))],
                    action=with_args(args(D), racing(target_of, "tagcode.dll",
                                                     "planted_tagcode.dll")))),
    lane32(Scenario("EventPost.exe swapped after extraction: not started", args(D),
                    eventpost_race_expect, setup=[canaries(), plant(("mkdir", D + r"\x"))],
                    action=with_args(args(D), racing(target_of, "eventpost.exe", "planted.exe")))),
    # A folder of the user's that holds no earlier install: the removal list stays out.
    Scenario("a user's folder with data, log, config: kept", args(USER_DIR), user_folder_expect,
             setup=[canaries(), plant(*[write_file(k, v) for k, v in USER_FILES.items()])]),
    # Temporary folders.
    # (Windows takes TEMP from the user's environment in the registry.)
    Scenario("TEMP in a folder with a non-ASCII name", args(D), temp_expect(r"C:\Temp\é"),
             setup=[canaries(), plant(("mkdir", r"C:\Temp\é\x"),
                                      ("setsz", 64, "HKCU", "Environment", "TEMP", r"C:\Temp\é"),
                                      ("setsz", 64, "HKCU", "Environment", "TMP", r"C:\Temp\é"))]),
    Scenario("TEMP is System32: no reporter copy there, the event skipped and logged", args(D),
             temp_in_windows_expect(SYSTEM32 + "\\"), own_files=True,
             setup=[canaries(), temp_is(SYSTEM32)]),
    lane32(Scenario("TEMP is a link to System32: no reporter copy there, the event skipped",
                    args(D), temp_in_windows_expect("C:\\MyTemp\\"), own_files=True,
                    setup=[canaries(), symlink(r"C:\MyTemp", SYSTEM32), temp_is(r"C:\MyTemp")])),
    Scenario("TEMP is the Windows Temp folder (a service's): the event reported from there",
             args(D), temp_expect(r"C:\windows\Temp"), setup=[canaries(),
                                                           temp_is(r"C:\windows\Temp")]),
    Scenario("TEMP pointing at a missing folder", args(D), temp_expect(None),
             setup=[canaries(), plant(("setsz", 64, "HKCU", "Environment", "TEMP", r"C:\NoTemp"),
                                      ("setsz", 64, "HKCU", "Environment", "TMP", r"C:\NoTemp"))]),
    Scenario("neither TEMP nor TMP set: the reporter copy in the profile folder, removed",
             args(D), temp_unset_expect,
             setup=[canaries(), plant(*[("delvalue", 64, root, key, name)
                                        for root, key in (("HKCU", "Environment"),
                                                          ("HKLM", SYSTEM_ENVIRONMENT))
                                        for name in ("TEMP", "TMP")])]),
    # Process faults.
    Scenario("killed at 1.2, 2.2 and 2.8 s, then run again", args(D), killed_expect,
             setup=[canaries()], action=killed_then_rerun, timeout=300),
    Scenario("two installs at once into one folder", args(D), twice_expect,
             setup=[canaries()], action=twice_at_once),
] + [
    Scenario(f"earlier {name} {shape}", args(D), dat_expect(name),
             setup=[canaries(), plant(write_file(D + "\\" + name, data))])
    for name in ("uninstall.dat", "unins000.dat")
    for shape, data in DAT_SHAPES
    if name == "uninstall.dat" or shape in ("empty", "dots and separators", "1 MB of noise")
]

if os.geteuid() == 0:
    SCENARIOS.append(Scenario("a full drive: exit 4, install.log says which files",
                              args(r"T:\DroVan"), full_drive_expect, setup=[canaries()],
                              action=full_drive))
    SCENARIOS.append(Scenario("a full drive before the uninstaller: no Uninstall entry, client linked",
                              args(r"T:\DroVan"), client_only_drive_expect, setup=[canaries()],
                              action=client_only_drive))
    SCENARIOS.append(Scenario("a drive that holds exactly the payload: uninstall.dat fails, exit 4",
                              args(r"T:\DroVan"), exact_drive_expect, setup=[canaries()],
                              action=exact_drive))

if __name__ == "__main__":
    # The 32-bit lane runs the rows about links and swaps (lane32()).
    lane = winerig.parse_common_args().lane
    rows = SCENARIOS if lane == "x86_64" else [sc for sc in SCENARIOS if sc in LANE32_ROWS]
    sys.exit(machine.main("hostile inputs and a messy machine", rows))
