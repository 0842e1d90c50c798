#!/usr/bin/python3
"""Ordinary machines: the installer started from wherever a download sits (a
Downloads folder moved to another drive through a link, a symbolic link to the
file, the longest path Windows takes without long-path support, a folder in a
script code page 936 cannot write, another drive letter, a share, an 8.3 name)
and installing wherever a user keeps games (another drive letter, a folder typed
in another letter case or by its 8.3 name), and a deployment agent's account.
Every row installs normally: exit 1, every file, registration, link and event."""

import os
import sys

import machine
import product
from machine import Scenario, drive_link, plant, share_to, symlink

D = r"C:\Games\DroVan"
# The longest a path may be without long-path support: 259 characters and the
# terminating zero.
LONG_FOLDER = "C:\\" + "d" * 120 + "\\" + "o" * (259 - 3 - 120 - 1 - 1 - len("Setup.exe")) + "\\"
assert len(LONG_FOLDER + "Setup.exe") == 259


def args(target):
    return ["/s", "x", target, "0"]


def installed(d, listed=None):
    """A complete install into d as typed; `listed`: the folder's name as the file
    system lists it, which the shell stores in a link's target (an 8.3 name or
    another letter case is resolved by the shell, not by the installer)."""
    def expect(p):
        s = product.installed(p, p.rig.build, d(p) if callable(d) else d, client=False)
        if listed:
            for path, fields in product.links(p.facts, listed).items():
                s.links[path] = dict(s.links[path], target=fields["target"])
        return s
    return expect


def short_name(path):
    """The 8.3 name the file system gives an existing path, asked at run time."""
    def ask(p):
        got = p.probe([("short", path)])[0].get("path")
        if not got or got.lower() == path.lower():
            raise RuntimeError(f"no 8.3 name for {path}: {got!r}")
        return got
    return ask


def remembered(key, fn):
    """fn(p) once per prefix, its answer kept on the prefix for the expectation."""
    def ask(p):
        if key not in p.__dict__:
            p.__dict__[key] = fn(p)
        return p.__dict__[key]
    return ask


SHORT_START = remembered("short_start", short_name(r"C:\Long Download Folder\Setup.exe"))
SHORT_TARGET = remembered("short_target", short_name(r"C:\Program Files\Long Game Folder"))


def short_target_run(p, ctx, program):
    return p.wine(program, args(SHORT_TARGET(p)), timeout=120)


def deployment_agent():
    """What a deployment agent's service account has: TEMP in the Windows Temp
    folder and the profile under system32\\config\\systemprofile."""
    profile = r"C:\windows\system32\config\systemprofile"
    return [plant(("mkdir", profile + r"\AppData\Local\Temp"),
                  ("setsz", 64, "HKCU", "Environment", "TEMP", r"C:\windows\Temp"),
                  ("setsz", 64, "HKCU", "Environment", "TMP", r"C:\windows\Temp"))], {
        "USERPROFILE": profile, "APPDATA": profile + r"\AppData\Roaming",
        "LOCALAPPDATA": profile + r"\AppData\Local"}


def agent_expect(p):
    facts = dict(p.facts)
    facts["temp"] = r"C:\windows\Temp"
    s = product.installed(p, p.rig.build, D, client=False)
    s.temp = facts["temp"]
    s.rule("startinstall", product.is_reporter(facts), 1)
    return s


AGENT_SETUP, AGENT_ENV = deployment_agent()

SCENARIOS = [
    # Where the download sits.
    Scenario("started from a Downloads folder that is a link to another drive's folder",
             args(D), installed(D), exe=r"Downloads\Setup.exe",
             setup=[plant(("mkdir", r"C:\Bigger\Downloads")),
                    symlink(r"C:\Downloads", r"C:\Bigger\Downloads")]),
    Scenario("started through a symbolic link to the file", args(D), installed(D),
             exe=r"Real\Setup.exe", start=r"C:\Links\Setup.exe",
             setup=[plant(("mkdir", r"C:\Links")), symlink(r"C:\Links\Setup.exe",
                                                           r"C:\Real\Setup.exe")]),
    Scenario("started from a path of 259 characters", args(D), installed(D),
             exe=LONG_FOLDER[3:] + "Setup.exe"),
    Scenario("started from a folder in a script code page 936 cannot write", args(D),
             installed(D), exe="ดาวน์โหลด\\Setup.exe"),
    Scenario("started from another drive letter", args(D), installed(D),
             exe=r"DriveD\Setup.exe", start=r"D:\Setup.exe",
             setup=[plant(("mkdir", r"C:\DriveD")), drive_link("D", r"C:\DriveD")]),
    Scenario("started from a share", args(D), installed(D),
             exe=r"Shares\dl\Setup.exe", start=r"\\server\share\Setup.exe",
             setup=[plant(("mkdir", r"C:\Shares\dl")), share_to(r"C:\Shares\dl")]),
    Scenario("started by its 8.3 name", args(D), installed(D),
             exe=r"Long Download Folder\Setup.exe", start=SHORT_START),
    # Where the games go.
    Scenario("installed on another drive letter", args(r"E:\DroVan"), installed(r"E:\DroVan"),
             setup=[plant(("mkdir", r"C:\DriveE")), drive_link("E", r"C:\DriveE")]),
    Scenario("installed into an existing folder typed in another letter case (Cyrillic)",
             args(r"C:\Games\ИГРЫ"), installed(r"C:\Games\ИГРЫ", listed=r"C:\Games\Игры"),
             setup=[plant(("mkdir", r"C:\Games\Игры"))]),
    Scenario("installed into an existing folder typed by its 8.3 name", [],
             installed(SHORT_TARGET, listed=r"C:\Program Files\Long Game Folder"),
             action=short_target_run,
             setup=[plant(("mkdir", r"C:\Program Files\Long Game Folder"))]),
    # Who runs it.
    Scenario("a deployment agent's account (TEMP in the Windows Temp folder)", args(D),
             agent_expect, setup=AGENT_SETUP, env=AGENT_ENV),
]

if __name__ == "__main__":
    sys.exit(machine.main("ordinary machines", SCENARIOS))
