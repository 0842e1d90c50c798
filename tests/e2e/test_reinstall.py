#!/usr/bin/python3
"""Installs over earlier installations: the removal list, the reinstall event,
and the cleanup driven by an earlier uninstall.dat or Inno Setup unins000.dat
(desktop links and Uninstall entries named in their headers)."""

import sys

import machine
import product
from machine import ABSENT, Scenario, earlier_install, plant, write_file
from product import UNINSTALL, RUN, MAKER_ROOT

D = r"C:\Games\DroVan Intl"
ARGS = ["/s", "x", D.replace(" ", "?"), "0"]
LINK_BYTES = b"not a real link, a file of the user's"
PUBLIC_DESKTOP = r"C:\users\Public\Desktop"  # CSIDL 25 in the template prefix
ELSEWHERE = r"C:\Other Product"


def link_into(path):
    """A shell link whose target lies in the install directory: the cleanup may delete it."""
    return ("mklink", path, D + r"\drovan.exe")


def link_elsewhere(path):
    return ("mklink", path, ELSEWHERE + r"\other.exe")


def key_into(key, value="InstallLocation", data=D):
    """An Uninstall key that points into the install directory."""
    return ("setsz", 32, "HKLM", key, value, data)


def key_elsewhere(key):
    return ("setsz", 32, "HKLM", key, "InstallLocation", ELSEWHERE)


def desktop(p, name):
    return p.facts["desktop"] + "\\" + name


def base(p, event=0, runs=1):
    return product.installed(p, p.rig.build, D, event=event, client=False, runs=runs)


def over_foreign_dat(p):
    """Uninstall data this installer did not write (another release's names, Inno
    Setup's log) marks no earlier install: the removal list leaves it and the new
    uninstall data replaces it."""
    s = base(p)
    s.file(r"C:\Windows\install.log", product.install_log(D, existed=True))
    return s


# --- reinstall over an earlier install of this product ------------------------------

PLANTED_IN_REMOVED_DIRS = [f"{D}\\{d}\\{f}" for d in product.REMOVED_DIRS
                           for f in ("planted.txt", r"sub\deep.txt")]
PLANTED_REMOVAL_FILES = [f"{D}\\{f}" for f in ("uninst.exe", "crashreport.dmp", "settings.bak",
                                                  "user.ini", "Uninstall_bak.exe")]
PLANTED_KEPT = [f"{D}\\keep.txt", f"{D}\\netfilter\\keep.txt"]


def expect_reinstall(p):
    s = base(p, event=1, runs=2)
    s.rule("event /0 install", product.is_event(D, 0), 1)  # the earlier install
    for f in PLANTED_IN_REMOVED_DIRS + PLANTED_REMOVAL_FILES:
        s.file(f, ABSENT)
    for f in PLANTED_KEPT:
        s.file(f, b"keep")
    # Directories of the removal list that the payload does not bring back.
    for d in ("gamelogo", "linkicons", "tmp", "log"):
        s.file(f"{D}\\{d}", ABSENT)
    # An autorun value written by someone else survives a silent install.
    s.value(32, "HKLM", RUN, "drovan", '"D:\\elsewhere\\drovan.exe" /tray')
    return s


# --- the maker key decides between first-install and reinstall event ----------------

def expect_maker_key(view):
    def expect(p):
        event = 1 if view == 32 else 0
        s = base(p, event=event)
        if view == 64:
            s.key(64, "HKLM", MAKER_ROOT, True)
        return s
    return expect


# --- an earlier uninstall.dat of this product ------------------------------------------

OLD_NAME = "旧版云梭"
OLD_KEY = UNINSTALL + "\\" + OLD_NAME


def expect_own_dat(p):
    s = over_foreign_dat(p)
    s.file(desktop(p, "旧版.lnk"), ABSENT)
    s.file(desktop(p, OLD_NAME + ".lnk"), ABSENT)
    s.file(desktop(p, "其他.lnk"), LINK_BYTES)
    s.key(32, "HKLM", OLD_KEY, False)
    s.key(32, "HKLM", OLD_KEY + "_is1", False)
    # Only the view the installer registers in is cleaned.
    s.key(64, "HKLM", OLD_KEY, True)
    return s


def setup_own_dat():
    return plant(
        write_file(D + r"\uninstall.dat", product.uninstall_dat("旧版.lnk", OLD_NAME)),
        link_into(PUBLIC_DESKTOP + r"\旧版.lnk"),
        link_into(PUBLIC_DESKTOP + r"\旧版云梭.lnk"),
        write_file(PUBLIC_DESKTOP + r"\其他.lnk", LINK_BYTES),
        ("setsz", 32, "HKLM", OLD_KEY, "DisplayName", OLD_NAME),
        key_into(OLD_KEY, "InstallLocation", D + "\\"),
        key_into(OLD_KEY + "_is1", "UninstallString", f'"{D}\\unins000.exe" /SILENT'),
        ("setsz", 64, "HKLM", OLD_KEY, "DisplayName", OLD_NAME),
        ("setsz", 64, "HKLM", OLD_KEY, "InstallLocation", D))


# --- an Inno Setup unins000.dat next to an uninstall.dat --------------------------------

INNO_ID = product.INNO_ID
INNO_DAT = (INNO_ID.encode().ljust(64, b"\0") + b"DroVanLegacy".ljust(128, b"\0")
            + bytes(range(256)) * 2)
LEGACY_KEY = UNINSTALL + "\\DroVanLegacy"


def expect_inno(p):
    s = over_foreign_dat(p)
    s.file(D + r"\unins000.dat", INNO_DAT)
    s.file(desktop(p, INNO_ID), LINK_BYTES)
    s.file(desktop(p, "DroVanLegacy.lnk"), ABSENT)
    # unins000.dat wins: the uninstall.dat next to it is not read.
    s.file(desktop(p, "旧版.lnk"), machine.PRESENT)
    s.file(desktop(p, OLD_NAME + ".lnk"), machine.PRESENT)
    s.key(32, "HKLM", LEGACY_KEY, False)
    s.key(32, "HKLM", LEGACY_KEY + "_is1", False)
    s.key(32, "HKLM", OLD_KEY, True)
    return s


def expect_inno_marker(ours):
    """An Inno Setup log alone in the directory: the removal list runs only when
    its application id is this product's."""
    def expect(p):
        s = base(p)
        for f in PLANTED_IN_REMOVED_DIRS:
            s.file(f, ABSENT if ours else b"planted")
        return s
    return expect


def setup_inno_marker(app_id):
    return [plant(write_file(D + r"\unins000.dat", product.inno_log(app_id)),
                  *[write_file(f, b"planted") for f in PLANTED_IN_REMOVED_DIRS])]


def setup_inno():
    return plant(
        write_file(D + r"\unins000.dat", INNO_DAT),
        write_file(D + r"\uninstall.dat", product.uninstall_dat("旧版.lnk", OLD_NAME)),
        write_file(PUBLIC_DESKTOP + "\\" + INNO_ID, LINK_BYTES),
        link_into(PUBLIC_DESKTOP + r"\DroVanLegacy.lnk"),
        link_into(PUBLIC_DESKTOP + r"\旧版.lnk"),
        link_into(PUBLIC_DESKTOP + r"\旧版云梭.lnk"),
        ("setsz", 32, "HKLM", LEGACY_KEY, "DisplayName", "DroVan Legacy"),
        key_into(LEGACY_KEY),
        ("setsz", 32, "HKLM", LEGACY_KEY + "_is1", "DisplayName", "DroVan Legacy"),
        key_into(LEGACY_KEY + "_is1", "InstallLocation", D.upper() + "\\"),
        ("setsz", 32, "HKLM", OLD_KEY, "DisplayName", OLD_NAME),
        key_into(OLD_KEY))


# --- how header records are read -------------------------------------------------------
# (uninstall.dat bytes, user files on the desktop and Uninstall subkeys of other
# products that must survive, links into the install directory and keys of it
# that must go). A name in the header deletes only a link into the install
# directory and only a key whose InstallLocation or UninstallString lies there.

HEADERS = [
    ("slash in record 1, backslash in record 2: not used",
     product.uninstall_dat("Old/旧版.lnk", r"Legacy\Nested"),
     [r"Old\旧版.lnk", r"Legacy\Nested.lnk"], [r"Legacy\Nested", r"Legacy\Nested_is1"], [], []),
    ("backslash in record 1, slash in record 2: not used",
     product.uninstall_dat(r"Sub\旧版.lnk", "Legacy/Old"),
     [r"Sub\旧版.lnk", r"Legacy\Old.lnk"], ["Legacy/Old", "Legacy/Old_is1"], [], []),
    # Only "Inno" exactly marks an Inno Setup log; an empty record 2 names nothing.
    ("record 1 starting with inno is used, empty record 2 is not",
     product.uninstall_dat("inno-old.lnk", ""), [".lnk"], ["_is1"], ["inno-old.lnk"], []),
    # A record without a zero byte ends with its field.
    ("records filling their fields",
     product.uninstall_dat("F" * 60 + ".lnk", "N" * 128),
     [], [], ["F" * 60 + ".lnk", "N" * 128 + ".lnk"], ["N" * 128, "N" * 128 + "_is1"]),
    # A file shorter than the header: what is there is read.
    ("file shorter than the header",
     "旧版2.lnk".encode("gbk").ljust(64, b"\0") + b"Short",
     [], [], ["旧版2.lnk", "Short.lnk"], ["Short", "Short_is1"]),
    # Crafted headers: a document, a document behind trailing dots and blanks that
    # Windows drops, another product's Uninstall entries, "..".
    ("record 1 names a document: it stays",
     product.uninstall_dat("毕业论文.docx", "OtherApp"), ["毕业论文.docx"], [], [], []),
    ("record 1 names a document with trailing dots and blanks: it stays",
     product.uninstall_dat("report.docx. . .", ""), ["report.docx"], [], [], []),
    ("record 2 names another product: its keys stay",
     product.uninstall_dat("x.lnk", "OtherApp"), [], ["@OtherApp", "@OtherApp_is1"], [], []),
    ("records name links to another program: they stay",
     product.uninstall_dat("其他程序.lnk", "其他程序"), ["=其他程序.lnk"], [], [], []),
    ("record 1 is ..: nothing above the desktop is touched",
     product.uninstall_dat("..", ".."), [], [], [], []),
]


def expect_header(keep_files, keep_keys, gone_files, gone_keys):
    def expect(p):
        s = over_foreign_dat(p)
        for f in keep_files:
            s.file(desktop(p, f.lstrip("=")), machine.PRESENT if f[0] == "=" else LINK_BYTES)
        for f in gone_files:
            s.file(desktop(p, f), ABSENT)
        for k in keep_keys:
            s.key(32, "HKLM", UNINSTALL + "\\" + k.lstrip("@"), True)
        for k in gone_keys:
            s.key(32, "HKLM", UNINSTALL + "\\" + k, False)
        s.file(r"C:\users\Public", ("dir",))
        s.key(32, "HKLM", UNINSTALL, True)
        return s
    return expect


def setup_header(dat, keep_files, keep_keys, gone_files, gone_keys):
    reqs = [write_file(D + r"\uninstall.dat", dat)]
    # "=name": a shell link to another program.
    reqs += [link_elsewhere(PUBLIC_DESKTOP + "\\" + f[1:]) if f[0] == "="
             else write_file(PUBLIC_DESKTOP + "\\" + f, LINK_BYTES) for f in keep_files]
    # "@name": a key of another product, with a location outside the install directory.
    reqs += [key_elsewhere(UNINSTALL + "\\" + k[1:]) if k.startswith("@")
             else ("mkkey", 32, "HKLM", UNINSTALL + "\\" + k) for k in keep_keys]
    reqs += [link_into(PUBLIC_DESKTOP + "\\" + f) for f in gone_files]
    reqs += [key_into(UNINSTALL + "\\" + k) for k in gone_keys]
    return plant(*reqs)


SCENARIOS = [
    Scenario("reinstall over an earlier install", ARGS, expect_reinstall, setup=[
        earlier_install(ARGS),
        plant(*[write_file(f, b"planted") for f in PLANTED_IN_REMOVED_DIRS + PLANTED_REMOVAL_FILES],
              *[write_file(f, b"keep") for f in PLANTED_KEPT],
              ("setsz", 32, "HKLM", RUN, "drovan", '"D:\\elsewhere\\drovan.exe" /tray'))]),
    Scenario("this product's unins000.dat alone marks an earlier install", ARGS,
             expect_inno_marker(True), setup=setup_inno_marker(product.DISPLAY_NAME)),
    Scenario("another product's unins000.dat marks none: no removal list", ARGS,
             expect_inno_marker(False), setup=setup_inno_marker("OtherGame")),
    Scenario("maker key in the 32-bit view: reinstall event", ARGS, expect_maker_key(32),
             setup=[plant(("mkkey", 32, "HKLM", MAKER_ROOT))]),
    Scenario("maker key only in the 64-bit view: first-install event", ARGS,
             expect_maker_key(64), setup=[plant(("mkkey", 64, "HKLM", MAKER_ROOT))]),
    Scenario("earlier uninstall.dat: its desktop links and Uninstall keys removed", ARGS,
             expect_own_dat, setup=[setup_own_dat()]),
    Scenario("Inno Setup unins000.dat: application id links and keys removed", ARGS,
             expect_inno, setup=[setup_inno()]),
] + [
    Scenario(f"uninstall.dat header: {name}", ARGS,
             expect_header(files, keys, gone_files, gone_keys),
             setup=[setup_header(dat, files, keys, gone_files, gone_keys)])
    for name, dat, files, keys, gone_files, gone_keys in HEADERS
]

if __name__ == "__main__":
    sys.exit(machine.main("reinstall and earlier installations", SCENARIOS))
