#!/usr/bin/python3
"""scripts/build --payload DIR: an installer built from a release folder.

A folder with names the installer cannot write faithfully (not code page 936, over
259 bytes, not a Windows file name, equal to another name but for letter case) and
an order file that does not match its folder are refused with every problem named
and nothing built. A good folder (Chinese names, blanks, nested folders, an empty
file) gives an installer whose payload resources follow the sorted paths (IDV
5000 + index, none for the empty file) and which installs every file byte for byte
under Wine. The folder also ships an encoder tagcode.dll that imports a library
beside it: started under a name with a sales identifier, the installer loads it
from the install directory with its library and writes config\subSalesID.txt;
when that library refuses to load, install.log says so and the exit code stays.

    tests/release/test_payload_folder.py --source . --work build/x86_64/payload-folder \\
        --probe build/x86_64/tests/probe.exe --rig build/x86_64
"""

import argparse
import hashlib
import os
import shutil
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "e2e"))
import machine  # noqa: E402
from machine import ABSENT  # noqa: E402
import pe  # noqa: E402
import product  # noqa: E402

# relative path -> content
GOOD = {
    "A.txt": b"upper-case A sorts before every lower-case name\r\n",
    "b.txt": b"b\r\n",
    "云梭.exe": hashlib.shake_256(b"client").digest(70000),
    "配置/默认 设置.ini": "[网络]\r\n节点=自动\r\n".encode("gbk"),
    "data/empty.dat": b"",
    "Data2/big.bin": hashlib.shake_256(b"big").digest(3 * 1024 * 1024 + 17),
    "z/y/x/deep.txt": b"three folders down\r\n",
}
# relative path -> the words the refusal must hold for it
BAD = {
    "ok/fine.txt": None,
    "emoji\U0001F600.txt": "not representable in code page 936 (U+1F600)",
    "/".join(["d" * 100, "e" * 100, "f" * 60]): "262 bytes in code page 936",
    "Readme.TXT": None,
    "readme.txt": "the same name as",
    "a:b.txt": "characters a Windows file name cannot",
    "con.txt": "is a device name on Windows",
    "trailing.": "ends in a full stop or a blank",
}
D = r"C:\Folder Release\DroVan"


def make(folder, files):
    for rel, data in files.items():
        path = os.path.join(folder, rel)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(data if isinstance(data, bytes) else b"x")


def build(source, work, payload, order=None, log=None):
    env = dict(os.environ, BUILD_DIR=os.path.join(work, "build"),
               DIST_DIR=os.path.join(work, "dist"), ARCHS="x86_64", TESTS="OFF")
    cmd = [os.path.join(source, "scripts", "build"), "--payload", payload]
    if order:
        cmd += ["--payload-order", order]
    return subprocess.run(cmd, env=env, stdout=log or subprocess.PIPE, encoding="utf-8", errors="replace",
                          stderr=subprocess.PIPE if log is None else subprocess.STDOUT, text=True)


def refusals(source, work):
    errors = []
    bad = os.path.join(work, "bad")
    make(bad, BAD)
    r = build(source, work, bad)
    if r.returncode == 0:
        errors.append("a folder with unusable names was built")
    for rel, words in BAD.items():
        if words and not any(rel in l and words in l for l in r.stderr.splitlines()):
            errors.append(f"refusal does not say {words!r} about {rel!r}:\n{r.stderr}")
    if any("fine.txt" in l for l in r.stderr.splitlines()):
        errors.append(f"refusal names a good file:\n{r.stderr}")

    good = os.path.join(work, "order-case")
    make(good, {"one.txt": b"1", "two.txt": b"2"})
    order = os.path.join(work, "order.txt")
    with open(order, "w", encoding="utf-8") as f:
        f.write("two.txt\nthree.txt\n")
    r2 = build(source, work, good, order)
    if r2.returncode == 0:
        errors.append("an order file that names a missing file and leaves one out was accepted")
    for words in ("three.txt is not in the folder", "one.txt is missing"):
        if words not in r2.stderr:
            errors.append(f"order refusal does not say {words!r}:\n{r2.stderr}")
    for d in ("build", "dist"):
        if os.path.exists(os.path.join(work, d)):
            errors.append(f"a refused folder left {d}/ behind: something was built")
    print(f"refusals: {len(BAD) - 2} bad names and a wrong order file refused, nothing built",
          flush=True)
    return errors


def resources_follow_order(exe, order, folder):
    errors = []
    with open(exe, "rb") as f:
        res = {k[1]: v for k, v in pe.PE(f.read()).resources().items() if k[0] == "IDV"}
    for i, rel in enumerate(order):
        with open(os.path.join(folder, rel), "rb") as f:
            data = f.read()
        got = res.pop(5000 + i, None)
        if data and got != data:
            errors.append(f"resource IDV/{5000 + i} is not {rel}")
        if not data and got is not None:
            errors.append(f"resource IDV/{5000 + i} exists for the empty file {rel}")
    if res:
        errors.append(f"resources beyond the payload: {sorted(res)}")
    return errors


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--source", required=True)
    ap.add_argument("--work", required=True)
    ap.add_argument("--probe", required=True)
    ap.add_argument("--rig", required=True, help="build folder whose Wine template to use")
    opts = ap.parse_args()
    source, work = os.path.abspath(opts.source), os.path.abspath(opts.work)
    if os.path.exists(work):
        shutil.rmtree(work)
    os.makedirs(work)
    t0 = time.monotonic()
    errors = refusals(source, work)

    folder = os.path.join(work, "good")
    good = dict(GOOD)
    for name, built in (("tagcode.dll", "tagcode_dep.dll"), ("tagdep.dll", "tagdep.dll")):
        with open(os.path.join(opts.rig, "tools", "payload", built), "rb") as f:
            good[name] = f.read()
    make(folder, good)
    with open(work + ".log", "w") as log:
        r = build(source, work, folder, log=log)
    if r.returncode != 0:
        errors.append(f"the good folder did not build (see {work}.log)")
    else:
        print(f"good folder built in {time.monotonic() - t0:.0f} s", flush=True)
        order = sorted(good)
        with open(os.path.join(work, "build", "x86_64", "payload.list"), encoding="utf-8") as f:
            listed = f.read().split("\n")[:-1]
        if listed != order:
            errors.append(f"payload order {listed}, expected the sorted paths {order}")
        exe = os.path.join(work, "dist", "DVInstall64.exe")
        errors += resources_follow_order(exe, order, folder)

        sub = D + r"\config\subSalesID.txt"

        def expect(p):
            s = machine.State()
            s.trees[D] = ({rel.replace("/", "\\"): (len(data), hashlib.sha256(data).hexdigest())
                           for rel, data in good.items()}, False)
            s.journal_closed = False  # the folder has no event program and no client
            s.file(sub, ABSENT)
            return s

        def expect_sales_id(p):
            s = expect(p)
            s.file(sub, b"sid=A1234\r\n4321A\r\n")
            s.rule("sales id encoder", product.is_encode("A1234"), 1)
            return s

        def expect_library_refused(p):
            # The encoder's library refuses to load, so the encoder does not load.
            s = expect(p)
            lines = product.log_lines_uninstall_data(D) + [
                f"sales identifier not written: {D}\\tagcode.dll"]
            s.file(r"C:\Windows\install.log", "".join(l + "\r\n" for l in lines).encode("gbk"))
            return s
        args = ["/s", "x", D, "0"]
        rc = machine.main("installer built from a release folder", [
            machine.Scenario("every file of the folder, byte for byte", args, expect),
            machine.Scenario("the encoder loads with its library beside it: the sales id",
                             args, expect_sales_id, exe=r"dl\setup+A1234.exe"),
            machine.Scenario("the encoder's library refuses to load: install.log says so",
                             args, expect_library_refused, exe=r"dl\setup+A1234.exe",
                             env={"DVINSTALL_TAGDEP_FAIL": "1"})],
            ["--installer", exe, "--probe", opts.probe, "--build", opts.rig])
        if rc:
            errors.append("the installer built from the folder did not install it")
    for e in errors:
        print("FAIL " + e)
    print(f"payload folder: {len(errors)} problems in {time.monotonic() - t0:.0f} s")
    if not errors:
        shutil.rmtree(work)
    return 1 if errors else 0


if __name__ == "__main__":
    sys.exit(main())
