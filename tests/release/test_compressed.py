#!/usr/bin/python3
"""A compressed release (scripts/release --compress) of the realistic payload, built
once in WORK and shared by the compressed install tests:

  - the codec is fetched as Debian source and built (scripts/codec, a fresh folder);
  - both installers are signed and verify (scripts/release checks each against the
    throw-away CA), and signing changed nothing but the signature;
  - their payload is compressed: "IDZ" resources (the index and the frames), no
    "IDV" resource, the payload part far below the payload's bytes;
  - reproducible: the frames compressed again from a cold start, in another folder,
    are the 64-bit installer's bytes, resource for resource, and the codec built again in
    another folder is the same archive (the rest of the installer is the stored
    build's code, which release_reproducible covers).

    test_compressed.py --source ROOT --work WORK
"""

import argparse
import filecmp
import os
import re
import shutil
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import pe  # noqa: E402

ARCHS = (("i686", "DVInstall.exe"), ("x86_64", "DVInstall64.exe"))


def run(cmd, env=None, cwd=None):
    t = time.monotonic()
    print("+ " + " ".join(cmd), flush=True)
    subprocess.run(cmd, check=True, env=env, cwd=cwd)
    print(f"  ({time.monotonic() - t:.0f} s)", flush=True)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--source", required=True)
    ap.add_argument("--work", required=True)
    opts = ap.parse_args()
    src, work = os.path.abspath(opts.source), os.path.abspath(opts.work)
    build, dist, out = (os.path.join(work, n) for n in ("build", "dist", "release"))
    os.makedirs(work, exist_ok=True)
    errors = []
    env = dict(os.environ, BUILD_DIR=build, DIST_DIR=dist, TESTS="OFF", DV_DEPS_READY="1",
               JOBS=os.environ.get("JOBS", "1"))
    run([os.path.join(src, "scripts", "release"), "--out", out, "--realistic-payload", "--compress"],
        env=env, cwd=src)

    for arch, exe in ARCHS:
        with open(os.path.join(dist, exe), "rb") as f:
            unsigned = f.read()
        with open(os.path.join(out, exe), "rb") as f:
            signed = f.read()
        sp = pe.PE(signed)
        if not (sp.certificate_table() or (0, 0))[1]:
            errors.append(f"{exe}: not signed")
        if sp.unsigned_view() != pe.PE(unsigned).unsigned_view():
            errors.append(f"{exe}: signing changed more than the signature")
        res = sp.resources()
        kinds = {t for t, _, _ in res}
        frames = sorted(n for t, n, _ in res if t == "IDZ" and n >= 1000)
        stored = sum(len(b) for (t, _, _), b in res.items() if t == "IDZ")
        payload = sum(os.path.getsize(os.path.join(r, f))
                      for r, _, fs in os.walk(os.path.join(build, arch, "payload")) for f in fs)
        print(f"{exe}: {len(signed):,} bytes; payload {payload:,} bytes stored as "
              f"{stored:,} in {len(frames)} frames and the index", flush=True)
        if "IDV" in kinds or ("IDZ", 1) not in {(t, n) for t, n, _ in res}:
            errors.append(f"{exe}: not a compressed payload (resource types {sorted(map(str, kinds))})")
        if frames != list(range(1000, 1000 + len(frames))) or not frames:
            errors.append(f"{exe}: frames not numbered 1000.. in a row: {frames}")
        if not stored or stored * 3 > payload:
            errors.append(f"{exe}: {stored:,} stored bytes for a payload of {payload:,}")

        # The frames again, from nothing: a cache of an earlier run cannot hide a
        # difference. One architecture is enough (the payloads differ only in the
        # project's own programs) and halves the compressing.
        if arch != "x86_64":
            continue
        again = os.path.join(work, "again", arch)
        shutil.rmtree(again, ignore_errors=True)
        os.makedirs(again)
        order = os.path.join(build, arch, "realistic-payload.order")
        run(["/usr/bin/python3", os.path.join(src, "tools", "gen_payload.py"), "import",
             os.path.join(build, arch, "realistic-payload"), order, os.path.join(again, "payload"),
             os.path.join(again, "generated"), "--compress", shutil.which("zstd") or "zstd"])
        with open(os.path.join(again, "generated", "payload.rc"), encoding="utf-8") as f:
            rc = re.findall(r'^(\d+) IDZ "(.*)"$', f.read(), re.M)
        if not rc:
            errors.append(f"{arch}: the second compression named no resource")
        stored_by_id = {n: b for (t, n, _), b in res.items() if t == "IDZ"}
        for rid, path in rc:
            with open(path.replace("\\\\", "\\"), "rb") as f:
                if stored_by_id.get(int(rid)) != f.read():
                    errors.append(f"{exe}: IDZ {rid} differs when compressed again")
        if len(rc) != len(stored_by_id):
            errors.append(f"{exe}: {len(stored_by_id)} IDZ resources, compressed again {len(rc)}")

    codec2 = os.path.join(work, "again", "codec")
    shutil.rmtree(codec2, ignore_errors=True)
    run([os.path.join(src, "scripts", "codec"), "build", codec2])
    for arch, _ in ARCHS:
        a = os.path.join(build, "codec", arch, "libzstd_decode.a")
        b = os.path.join(codec2, arch, "libzstd_decode.a")
        if not filecmp.cmp(a, b, shallow=False):
            errors.append(f"the codec of {arch} built twice differs: {a} {b}")

    for e in errors:
        print("FAIL " + e, flush=True)
    print("compressed release: " + ("ok" if not errors else f"{len(errors)} problems"), flush=True)
    return 1 if errors else 0


if __name__ == "__main__":
    sys.exit(main())
