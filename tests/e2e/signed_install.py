#!/usr/bin/python3
"""The installers that scripts/release signed (tests/release/test_signing.py leaves
them in build/x86_64/release-test) install every payload file byte for byte, like
the unsigned build, and Windows reads their version resource: file and product
version 4.4100.17710, product name, company, description, language 2052. So a signed
release passes its own check: signing writes only what the whole file's digest leaves
out (the CheckSum field, the certificate table's entry, the signature after the
recorded length); a digest over any of it would end the run with exit code 5.

    /usr/bin/python3 tests/e2e/signed_install.py --installer build/x86_64/release-test/DVInstall64.exe \\
        --probe build/x86_64/tests/probe.exe --build build/x86_64
"""

import os
import sys

import machine
import product
from machine import Scenario

D = r"C:\Signed\DroVan"


def expect(name):
    def state(p):
        s = product.installed(p, p.rig.build, D, client=True)
        s.versions["C:\\release\\" + name] = product.version_info(name)
        return s
    return state


if __name__ == "__main__":
    opts = machine.winerig.parse_common_args()
    name = os.path.basename(opts.installer)
    sys.exit(machine.main("signed installer", [
        Scenario(f"signed {name}: every payload file byte for byte, its version resource",
                 ["/s", "x", D, "1"], expect(name), exe="release\\" + name),
    ]))
