#!/usr/bin/python3
"""Runs the installer once in a scratch copy of the template prefix and prints what
it did: target directory, files, commands it ran, registry entries, links."""

import os
import sys
import time

import machine
import product
import winerig


def main():
    root = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
    build = os.path.join(root, "build", "x86_64")
    installer = os.path.join(root, "dist", "DVInstall64.exe")
    args = sys.argv[1:] or ["/s"]
    with winerig.Display():
        rig = winerig.Rig(build, os.path.join(build, "tests", "probe.exe"), "demo")
        p = rig.prefix("demo")
        try:
            print(f"$ DVInstall64.exe {' '.join(args)}   (Wine prefix {p.path})")
            rc, seconds = p.wine(installer, args)
            time.sleep(2)  # the client starts after the installer has ended
            regs = [(view, key) for view in (32, 64)
                    for key in (product.U, product.MAKER, product.RUN)]
            res = p.probe([("values", v, "HKLM", k) for v, k in regs])
            loc = res[0].get("values", {}).get("InstallLocation")
            target = machine.decode_sz(loc["hex"]).rstrip("\0") if loc else None
            links = list(product.links(p.facts, target or "?"))
            extra = p.probe([("tree", target)] if target else []) if target else []
            found = p.probe([("link", l) for l in links])
            print(f"exit code {rc} after {seconds:.1f} s")
            if target and extra and extra[0]["exists"]:
                files = extra[0]["files"]
                size = sum(f["size"] for f in files.values())
                print(f"target directory: {target}: {len(files)} files, {size:,} bytes")
            else:
                print("target directory: none recorded (nothing installed)")
            print("commands run (journal of the payload programs):")
            for e in p.journal():
                print(f"  {e['time'][11:]}  {e['cmd']}" + (f"  [{e['note']}]" if e["note"] else ""))
            print("registry (HKEY_LOCAL_MACHINE):")
            for (view, key), r in zip(regs, res):
                for name, v in r.get("values", {}).items():
                    if key == product.RUN and name != "drovan":
                        continue
                    text = machine.decode_sz(v["hex"]).rstrip("\0") if v["type"] == 1 else v["hex"]
                    print(f"  [{view}-bit] {key}\\{name} = {text}")
            print("links:")
            for l, r in zip(links, found):
                if r["exists"]:
                    print(f"  {l} -> {r.get('target')}")
        finally:
            p.close()


if __name__ == "__main__":
    main()
