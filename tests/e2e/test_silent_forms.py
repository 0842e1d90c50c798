#!/usr/bin/python3
"""Silent run forms: which command lines install silently, where, and whether
the client is started afterwards. Every silent row checks the whole install
(141 payload files byte for byte, registration, links, uninstall data,
install.log, events); the other rows check that nothing was installed."""

import sys

import machine
import product
from machine import ABSENT, ExitCode, Scenario


def default_dir(p):
    # PROGRAMFILES as the installer's own process sees it: "C:\Program Files (x86)" for
    # the 32-bit installer on 64-bit Windows (product.PROGRAM_FILES).
    return product.default_dir(p)


def install(d, client, also_absent=(), dir_w=None):
    def expect(p):
        target = d(p) if callable(d) else d
        s = product.installed(p, p.rig.build, target, event=0, client=client, dir_w=dir_w)
        for path in also_absent:
            s.file(path, ABSENT)
        return s
    return expect


def refused(d):
    """A target argument the installer cannot store faithfully: the run ends
    before anything happens, not even the start event, with exit code 2."""
    def expect(p):
        s = product.nothing_installed(p, d)
        s.exit = ExitCode.kTargetRefused
        return s
    return expect


def not_silent(d):
    return lambda p: product.nothing_installed(p, d(p) if callable(d) else d, reporter=None)


def long_ascii(total):
    # Several components, so that the host file system could hold the path.
    parts, left = ["C:"], total - 2
    while left > 0:
        n = min(60, left - 1)
        parts.append("L" * n)
        left -= n + 1
    path = "\\".join(parts)
    assert len(path.encode("gbk")) == total, len(path)
    return path


# 260 bytes of code page 936 but only 134 UTF-16 characters.
LONGEST_FITS = 259 - 1 - product.LONGEST_PATH_BELOW_DIR
GBK_LONG = "C:\\" + "\\".join(["云" * 40] * 3) + "\\" + "云" * 7
# The last character's second byte in code page 936 is 0x5C, the backslash.
TRAIL_5C = "C:\\Games\\DV乗"
assert "乗".encode("gbk")[1:] == b"\\" and len(GBK_LONG.encode("gbk")) == 260

SCENARIOS = [
    # S6: target, client flag, worker parameter (a silent run ignores the last).
    Scenario("S6 blanks as ?, client 1", ["/s", "x", r"C:\Games?1\DroVan", "1", "0"],
             install(r"C:\Games 1\DroVan", client=True)),
    Scenario("S6 client 0, worker parameter 1", ["/VERYSILENT", "x", r"C:\S6?Param", "0", "1"],
             install(r"C:\S6 Param", client=False)),
    # S5: target and client flag.
    Scenario("S5 client 0", ["/s", "x", r"C:\Test?Dir", "0"],
             install(r"C:\Test Dir", client=False)),
    Scenario("S5 mixed separators, trailing slash, client 1", ["/S", "x", r"C:/Games\Mixed/", "1"],
             install(r"C:\Games\Mixed", client=True, dir_w="C:\\Games\\Mixed\\")),
    Scenario("S5 last character ends in byte 0x5C", ["/s", "x", TRAIL_5C, "0"],
             install(TRAIL_5C, client=False)),
    Scenario("S5 client flag read as an integer ( +1)", ["/s", "x", r"C:\IntFlag", " +1"],
             install(r"C:\IntFlag", client=True)),
    # S4: target; the client is always started.
    Scenario("S4 second argument ignored", ["/s", "ignored", r"C:\Program?Files\Target"],
             install(r"C:\Program Files\Target", client=True)),
    Scenario("S4 trailing blanks trimmed", ["/verysilent", "x", r"C:\Games\Blank???"],
             install(r"C:\Games\Blank", client=True)),
    # SD: the default directory; the client is always started.
    Scenario("SD /s alone", ["/s"], install(default_dir, client=True)),
    Scenario("SD /VERYSILENT with two arguments", ["/VERYSILENT", "x"],
             install(default_dir, client=True)),
    Scenario("SD seven arguments", ["/s", "x", r"C:\Nope", "1", "0", "a", "b"],
             install(default_dir, client=True, also_absent=[r"C:\Nope"])),
    # Not silent: only argv[1] is a switch, and only "/s" or "/verysilent".
    Scenario("x /s is interactive", ["x", "/s"], not_silent(default_dir),
             timeout=30, allow_timeout=True),
    Scenario("-s is interactive", ["-s", "x", r"C:\Dash", "0"], not_silent(r"C:\Dash"),
             timeout=30, allow_timeout=True),
    # Target arguments that do not fit 259 bytes of code page 936, or do not
    # convert to it, are refused.
    Scenario("target of 260 bytes refused", ["/s", "x", long_ascii(260), "0"],
             refused(long_ascii(260))),
    Scenario("target of 260 GBK bytes (134 characters) refused", ["/s", "x", GBK_LONG, "0"],
             refused(GBK_LONG)),
    Scenario("target with a character outside code page 936 refused",
             ["/s", "x", "C:\\Games\\DroVan\U0001F600", "0"], refused("C:\\Games\\DroVan")),
    Scenario("target of 259 bytes refused: no room for its separator",
             ["/s", "x", long_ascii(259), "0"], refused(long_ascii(259))),
    # The directory, its separator and the longest payload path must fit 259 bytes.
    Scenario("target of 258 bytes refused: no room for the payload's paths",
             ["/s", "x", long_ascii(258), "0"], refused(long_ascii(258))),
    Scenario("target just too long for the longest payload path refused",
             ["/s", "x", long_ascii(LONGEST_FITS + 1), "0"], refused(long_ascii(LONGEST_FITS + 1))),
    Scenario("target just long enough for the longest payload path installs",
             ["/s", "x", long_ascii(LONGEST_FITS), "0"],
             lambda p: product.installed(p, p.rig.build, long_ascii(LONGEST_FITS), client=False)),
]

if __name__ == "__main__":
    sys.exit(machine.main("silent run forms", SCENARIOS))
