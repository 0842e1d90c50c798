#!/usr/bin/python3
"""A clean build of the same sources in a folder of another path gives byte-identical
DVInstall.exe and DVInstall64.exe to the build in dist/ (in CI a clean build of the same
commit); without --dist, two clean builds in two such folders are compared. On a difference it says
where in the PE file the bytes differ (a time stamp in a header, a section, the
resources). Every one of them is stripped: no symbol table, no debug sections.

    tests/release/test_reproducible.py --source . --work build/reproducible [--dist dist]
"""

import argparse
import hashlib
import os
import shutil
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import pe  # noqa: E402

TARGETS = (("i686", "DVInstall.exe"), ("x86_64", "DVInstall64.exe"))


def copy_sources(source, dest):
    """The files git knows or would add (not the ignored build output)."""
    out = subprocess.run(["git", "-C", source, "ls-files", "-z", "--cached", "--others",
                          "--exclude-standard"], capture_output=True, check=True).stdout
    n = 0
    for rel in sorted(set(out.decode().split("\0")) - {""}):
        src = os.path.join(source, rel)
        if not os.path.isfile(src):
            continue  # deleted in the work tree
        dst = os.path.join(dest, rel)
        os.makedirs(os.path.dirname(dst), exist_ok=True)
        shutil.copy2(src, dst)
        n += 1
    return n


def build(src, jobs, log):
    """The installers of a clean build of src, as scripts/build configures it."""
    for arch, exe in TARGETS:
        b = os.path.join(src, "build", arch)
        subprocess.run(["cmake", "-S", src, "-B", b, "-G", "Ninja", "-DCMAKE_BUILD_TYPE=Release",
                        f"-DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-{arch}.cmake", "-DDV_TESTS=OFF",
                        "-DPython3_EXECUTABLE=/usr/bin/python3"],
                       cwd=src, stdout=log, stderr=subprocess.STDOUT, check=True)
        subprocess.run(["cmake", "--build", b, "-j", str(jobs), "--target", "dvinstall"],
                       stdout=log, stderr=subprocess.STDOUT, check=True)
    return {exe: os.path.join(src, "build", arch, exe) for arch, exe in TARGETS}


def sha(path):
    with open(path, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()


def compare(label_a, a, label_b, b):
    with open(a, "rb") as f:
        da = f.read()
    with open(b, "rb") as f:
        db = f.read()
    if da == db:
        return []
    out = [f"{os.path.basename(a)}: {label_a} and {label_b} differ "
           f"({len(da)} and {len(db)} bytes)"]
    for off, n, where in pe.first_differences(da, db):
        out.append(f"    {n} bytes at 0x{off:x}: {where}")
    return out


def unstripped(label, path):
    """A shipped installer carries neither a symbol table nor debug information."""
    with open(path, "rb") as f:
        image = pe.PE(f.read())
    out = []
    if image.symbol_table or image.symbol_count:
        out.append(f"{os.path.basename(path)} ({label}): a symbol table of "
                   f"{image.symbol_count} entries at 0x{image.symbol_table:x}")
    if image.debug_sections():
        out.append(f"{os.path.basename(path)} ({label}): debug sections "
                   f"{', '.join(image.debug_sections())}")
    return out


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--source", required=True)
    ap.add_argument("--work", required=True)
    ap.add_argument("--dist", help="also compare the installers in this folder")
    # Beside the other tests: a quarter of the machine's cores, at least one.
    ap.add_argument("--jobs", type=int, default=max(1, (os.cpu_count() or 1) // 4))
    opts = ap.parse_args()
    source, work = os.path.abspath(opts.source), os.path.abspath(opts.work)
    if os.path.exists(work):
        shutil.rmtree(work)
    # Paths of different lengths, so that a build path left in an object shows. The
    # build in dist/ is one independent build already: one more is all a comparison
    # needs.
    folders = [os.path.join(work, "second-build-in-a-longer-folder", "DVInstall")]
    if not opts.dist:
        folders.insert(0, os.path.join(work, "a", "src"))
    results = []
    t0 = time.monotonic()
    with open(os.path.join(work + ".log"), "w") as log:
        for i, folder in enumerate(folders, 1):
            t = time.monotonic()
            n = copy_sources(source, folder)
            try:
                results.append(build(folder, opts.jobs, log))
            except subprocess.CalledProcessError as e:
                print(f"FAIL build {i} in {folder}: {e} (see {work}.log)")
                return 1
            print(f"build {i}: {n} source files in {folder}, {time.monotonic() - t:.0f} s",
                  flush=True)
    errors, checked = [], 0
    for _, exe in TARGETS:
        pairs = [("build 2", results[1][exe])] if len(results) > 1 else []
        if opts.dist:
            pairs.append(("dist", os.path.join(opts.dist, exe)))
        for label, other in pairs:
            checked += 1
            errors += compare("build 1", results[0][exe], label, other)
            errors += unstripped(label, other)
        errors += unstripped("build 1", results[0][exe])
        print(f"{exe}: sha256 {sha(results[0][exe])}")
    failed = [e for e in errors if not e.startswith("    ")]
    for e in errors:
        print(e if e.startswith("    ") else "FAIL " + e)
    print(f"reproducible and stripped builds: {checked} comparisons, {len(failed)} problems "
          f"in {time.monotonic() - t0:.0f} s")
    if not errors:
        shutil.rmtree(work)
    return 1 if errors else 0


if __name__ == "__main__":
    sys.exit(main())
