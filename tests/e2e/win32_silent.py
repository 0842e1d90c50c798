#!/usr/bin/python3
"""The shipping 32-bit installer on 32-bit Windows (a prefix made with WINEARCH=win32,
read back by the i686 probe): silent installs into the default directory, which is
under "C:\\Program Files" here; the registration in the one registry view there is,
never under a Wow6432Node branch; the first-install or reinstall event chosen by the
maker key in that view; the sales identifier through tagcode.dll's stdcall export.
The wizard's choice of "VEZuzoz.exe" on 32-bit Windows is in test_wizard_install.py,
run with --lane win32.

    scripts/lane32 run win32 /usr/bin/python3 tests/e2e/win32_silent.py --lane win32 \\
        --installer dist/DVInstall.exe --probe build/i686/tests/probe.exe --build build/i686
"""

import sys

import machine
import product
from machine import Scenario, plant

D = r"C:\Test Dir\DroVan"
ARGS = ["/s", "x", D.replace(" ", "?"), "0"]


def default_install(p):
    if p.lane != "win32":
        raise RuntimeError(f"this table is for the win32 lane, not {p.lane}")
    if p.facts["programfiles_x86"] is not None:
        raise RuntimeError("the prefix has a 32-bit program folder: it is no 32-bit Windows")
    d = product.PROGRAM_FILES["win32"] + r"\DroVan_Intl"
    return product.installed(p, p.rig.build, d, client=True)


def install(event=0, sales_id=None):
    def expect(p):
        s = product.installed(p, p.rig.build, D, event=event, client=False)
        if sales_id:
            ident, content = sales_id
            s.file(D + r"\config\subSalesID.txt", content)
            s.rule("sales id encoder", product.is_encode(ident), 1)
        return s
    return expect


SCENARIOS = [
    Scenario("SD /s alone: C:\\Program Files\\DroVan_Intl, client started", ["/s"],
             default_install),
    Scenario("S5 into a directory with blanks, client 0", ARGS, install()),
    Scenario("maker key in the only registry view: reinstall event", ARGS, install(event=1),
             setup=[plant(("mkkey", 32, "HKLM", product.MAKER_ROOT))]),
    Scenario("setup+A1234.exe: the identifier through the stdcall drovan_encode", ARGS,
             install(sales_id=("A1234", b"sid=A1234\r\n4321A\r\n")), exe=r"dl\setup+A1234.exe"),
]

if __name__ == "__main__":
    sys.exit(machine.main("32-bit Windows, silent", SCENARIOS))
