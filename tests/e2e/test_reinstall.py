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
LINK_BYTES = b"not a real link, only a file the cleanup may delete"
PUBLIC_DESKTOP = r"C:\users\Public\Desktop"  # CSIDL 25 in the template prefix


def desktop(p, name):
    return p.facts["desktop"] + "\\" + name


def base(p, event=0, runs=1):
    return product.installed(p, OPTS.build, D, event=event, client=False, runs=runs)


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
    s = base(p)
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
        write_file(PUBLIC_DESKTOP + r"\旧版.lnk", LINK_BYTES),
        write_file(PUBLIC_DESKTOP + r"\旧版云梭.lnk", LINK_BYTES),
        write_file(PUBLIC_DESKTOP + r"\其他.lnk", LINK_BYTES),
        ("setsz", 32, "HKLM", OLD_KEY, "DisplayName", OLD_NAME),
        ("mkkey", 32, "HKLM", OLD_KEY + "_is1"),
        ("setsz", 64, "HKLM", OLD_KEY, "DisplayName", OLD_NAME))


# --- an Inno Setup unins000.dat next to an uninstall.dat --------------------------------

INNO_ID = "Inno Setup Uninstall Log (b)"
INNO_DAT = (INNO_ID.encode().ljust(64, b"\0") + b"DroVanLegacy".ljust(128, b"\0")
            + bytes(range(256)) * 2)
LEGACY_KEY = UNINSTALL + "\\DroVanLegacy"


def expect_inno(p):
    s = base(p)
    s.file(D + r"\unins000.dat", INNO_DAT)
    s.file(desktop(p, INNO_ID), LINK_BYTES)
    s.file(desktop(p, "DroVanLegacy.lnk"), ABSENT)
    # unins000.dat wins: the uninstall.dat next to it is not read.
    s.file(desktop(p, "旧版.lnk"), LINK_BYTES)
    s.file(desktop(p, OLD_NAME + ".lnk"), LINK_BYTES)
    s.key(32, "HKLM", LEGACY_KEY, False)
    s.key(32, "HKLM", LEGACY_KEY + "_is1", False)
    s.key(32, "HKLM", OLD_KEY, True)
    return s


def setup_inno():
    return plant(
        write_file(D + r"\unins000.dat", INNO_DAT),
        write_file(D + r"\uninstall.dat", product.uninstall_dat("旧版.lnk", OLD_NAME)),
        write_file(PUBLIC_DESKTOP + "\\" + INNO_ID, LINK_BYTES),
        write_file(PUBLIC_DESKTOP + r"\DroVanLegacy.lnk", LINK_BYTES),
        write_file(PUBLIC_DESKTOP + r"\旧版.lnk", LINK_BYTES),
        write_file(PUBLIC_DESKTOP + r"\旧版云梭.lnk", LINK_BYTES),
        ("setsz", 32, "HKLM", LEGACY_KEY, "DisplayName", "DroVan Legacy"),
        ("setsz", 32, "HKLM", LEGACY_KEY + "_is1", "DisplayName", "DroVan Legacy"),
        ("setsz", 32, "HKLM", OLD_KEY, "DisplayName", OLD_NAME))


# --- how header records are read -------------------------------------------------------
# (uninstall.dat bytes, desktop files and Uninstall subkeys that must survive, and
# those that must go)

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
]


def expect_header(keep_files, keep_keys, gone_files, gone_keys):
    def expect(p):
        s = base(p)
        for f in keep_files:
            s.file(desktop(p, f), LINK_BYTES)
        for f in gone_files:
            s.file(desktop(p, f), ABSENT)
        for k in keep_keys:
            s.key(32, "HKLM", UNINSTALL + "\\" + k, True)
        for k in gone_keys:
            s.key(32, "HKLM", UNINSTALL + "\\" + k, False)
        return s
    return expect


def setup_header(dat, files, keys):
    reqs = [write_file(D + r"\uninstall.dat", dat)]
    reqs += [write_file(PUBLIC_DESKTOP + "\\" + f, LINK_BYTES) for f in files]
    reqs += [("mkkey", 32, "HKLM", UNINSTALL + "\\" + k) for k in keys]
    return plant(*reqs)


SCENARIOS = [
    Scenario("reinstall over an earlier install", ARGS, expect_reinstall, setup=[
        earlier_install(ARGS),
        plant(*[write_file(f, b"planted") for f in PLANTED_IN_REMOVED_DIRS + PLANTED_REMOVAL_FILES],
              *[write_file(f, b"keep") for f in PLANTED_KEPT],
              ("setsz", 32, "HKLM", RUN, "drovan", '"D:\\elsewhere\\drovan.exe" /tray'))]),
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
             setup=[setup_header(dat, files + gone_files, keys + gone_keys)])
    for name, dat, files, keys, gone_files, gone_keys in HEADERS
]

if __name__ == "__main__":
    OPTS = machine.winerig.parse_common_args()
    sys.exit(machine.main("reinstall and earlier installations", SCENARIOS))
