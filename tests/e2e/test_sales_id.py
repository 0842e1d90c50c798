#!/usr/bin/python3
"""The sales identifier in the installer's own file name reaches
config\\subSalesID.txt through the payload's tagcode.dll."""

import os
import sys

import machine
import product
import winerig
from machine import FAULTS_INSTALLER, HANDSHAKE, Scenario, faults, handshaking, plant

D = r"C:\Sales Dir\DroVan"
ARGS = ["/s", "x", D.replace(" ", "?"), "0"]
SUB = D + r"\config\subSalesID.txt"


def with_id(ident, content):
    """An identifier: encoded with (identifier, its byte length, 1, 0), the result
    written in text mode."""
    def expect(p):
        s = product.installed(p, p.rig.build, D, client=False)
        s.file(SUB, content)
        s.rule("sales id encoder", product.is_encode(ident), 1)
        return s
    return expect


def without_id(p):
    return product.installed(p, p.rig.build, D, client=False)


def tagcode_unwritable(p):
    # The payload cannot write tagcode.dll where a directory of that name stands,
    # so there is nothing to load and no subSalesID.txt; the rest is registered.
    s = product.incomplete(p, p.rig.build, D, [("tagcode.dll", 5)])
    s.file(D + r"\tagcode.dll", ("dir",))
    # The sales identifier step still runs and finds no library of its own there.
    log = s.files[r"C:\Windows\install.log"]
    s.file(r"C:\Windows\install.log",
           log + f"not as written, not used: {D}\\tagcode.dll\r\n".encode("gbk"))
    return s


def overwrite_tagcode(p):
    """A host program writing another library's bytes into tagcode.dll, in place,
    between the installer's check and its load (Wine does not stop it)."""
    with open(os.path.join(p.rig.build, "tools", "payload", "planted_tagcode.dll"), "rb") as f:
        data = f.read()
    with open(p.unix(D + r"\tagcode.dll"), "r+b") as f:
        f.write(data)
        f.truncate()


def tagcode_overwritten(p):
    # Read again through the held handle after the load: not the payload's bytes, so
    # its encoder is never called (a call would journal "planted", which no rule
    # admits) and no subSalesID.txt is written.
    s = machine.without_payload(product.installed(p, p.rig.build, D, client=False), D,
                                "tagcode.dll")
    lines = [f"not as written, not used: {D}\\tagcode.dll"]
    # The same file throughout; a new size also fails the install's end check.
    planted = os.path.getsize(os.path.join(p.rig.build, "tools", "payload", "planted_tagcode.dll"))
    if planted != next(size for rel, size, _ in product.payload(p.rig.build)
                       if rel.lower() == "tagcode.dll"):
        s.exit = machine.ExitCode.kPayloadIncomplete
        lines.append(f"payload file not as written at the end: {D}\\tagcode.dll")
    s.file(r"C:\Windows\install.log", ("lines", lines))
    s.fired = [("at", 1, "library-checked")]
    return s


OVERWRITE_ENV = faults(f"at|library-checked|1|handshake:{HANDSHAKE}")

SCENARIOS = [
    Scenario("setup+A1234.exe", ARGS, with_id("A1234", b"sid=A1234\r\n4321A\r\n"),
             exe=r"dl\setup+A1234.exe"),
    Scenario("setup+7.exe: a one-byte identifier", ARGS, with_id("7", b"sid=7\r\n7\r\n"),
             exe=r"dl\setup+7.exe"),
    Scenario("first plus sign to last full stop: a+b+c.d.exe", ARGS,
             with_id("b+c.d", b"sid=b+c.d\r\nd.c+b\r\n"), exe=r"dl\a+b+c.d.exe"),
    Scenario("setup+.exe: no identifier", ARGS, without_id, exe=r"dl\setup+.exe"),
    Scenario("plus sign only in the folder name: no identifier", ARGS, without_id,
             exe=r"dl+A99\setup.exe"),
    Scenario("tagcode.dll could not be written: no subSalesID.txt", ARGS, tagcode_unwritable,
             exe=r"dl\setup+A1234.exe", setup=[plant(("mkdir", D + r"\tagcode.dll"))]),
    Scenario("tagcode.dll overwritten in place after its check: its encoder never called", ARGS,
             tagcode_overwritten, exe=r"dl\setup+A1234.exe", installer=FAULTS_INSTALLER,
             env=OVERWRITE_ENV, action=handshaking(ARGS, OVERWRITE_ENV, overwrite_tagcode)),
]

# The installer's own path is longer than 260 characters: the name, and its
# identifier, are still found. Only the 64-bit lane: the 32-bit lane's Wine does not
# start a program from a path that long at all ("ShellExecuteEx failed: File not
# found", nothing of the installer runs).
DEEP = Scenario("setup+A1234.exe in a folder deeper than 260 characters", ARGS,
                with_id("A1234", b"sid=A1234\r\n4321A\r\n"),
                exe="dl\\" + "\\".join(["f" * 60] * 5) + r"\setup+A1234.exe")

if __name__ == "__main__":
    lane = winerig.parse_common_args().lane
    rows = SCENARIOS + [DEEP] if lane == "x86_64" else SCENARIOS
    sys.exit(machine.main("sales identifier", rows))
