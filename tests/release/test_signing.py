#!/usr/bin/python3
"""scripts/release signs both installers: each signature verifies against the
throw-away test CA it was made with, carries the manifest's description and URL, a
changed payload byte breaks it, and signing changed nothing but the signature's own
fields (every resource, the payload among them, is byte for byte the unsigned one's).
The release folder carries THIRD-PARTY-NOTICES. A caller's certificate without a
time-stamp server is refused unless --no-timestamp says so. Also what the manifest declares: the
tested Windows versions (7 to 11), requireAdministrator, common controls 6.

The signed files stay in OUT for e2e_signed_install and e2e32_signed_install, which
install them under Wine and read their version resource through Windows.

    tests/release/test_signing.py --source . --out build/x86_64/release-test
"""

import argparse
import os
import shutil
import subprocess
import sys
import xml.etree.ElementTree as ET

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import pe  # noqa: E402

EXES = (("DVInstall.exe", 0x14C), ("DVInstall64.exe", 0x8664))
SUPPORTED_OS = {
    "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}": "Windows 7",
    "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}": "Windows 8",
    "{1f676c76-80e1-4239-95bb-83d0f6d0da78}": "Windows 8.1",
    "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}": "Windows 10 and 11",
}
RT_MANIFEST, RT_VERSION = 24, 16


def verify(path, ca):
    r = subprocess.run(["osslsigncode", "verify", "-in", path, "-CAfile", ca],
                       capture_output=True, text=True, errors="replace")
    return r.returncode == 0 and "Signature verification: ok" in r.stdout, r.stdout + r.stderr


def manifest_value(source, name):
    sys.path.insert(0, os.path.join(source, "tools"))
    import manifest_value as mv  # noqa: E402
    return mv.value(os.path.join(source, "manifest", "manifest.cpp"), name)


def check_description(name, verify_text, source):
    """The signature's description and URL are the manifest's, which Windows shows
    when it asks for elevation."""
    errors = []
    for label, setting in (("Text description", "setupDescription"),
                           ("URL description", "vendorSiteAddress")):
        want = manifest_value(source, setting)
        found = [l.split(":", 1)[1].strip() for l in verify_text.splitlines()
                 if l.strip().startswith(label + ":")]
        if found != [want]:
            errors.append(f"{name}: signature {label} {found}, expected the manifest's "
                          f"{setting} {want!r}")
    return errors


def check_caller_certificate(source, out):
    """A caller's certificate (here the test chain, as a release engineer would give
    a real one) without a time-stamp server is refused before anything is signed;
    with --no-timestamp it signs and verifies."""
    t = os.path.join(out, "test-signing")
    env = {k: v for k, v in os.environ.items() if not k.startswith("DV_SIGN_")}
    env.update(DV_SIGN_CERT=os.path.join(t, "chain.pem"), DV_SIGN_KEY=os.path.join(t, "signing.key"),
               DV_SIGN_CA=os.path.join(t, "ca.pem"))
    errors = []
    for extra, want_rc in (([], 2), (["--no-timestamp"], 0)):
        folder = out + "-caller" + "".join(extra)
        shutil.rmtree(folder, ignore_errors=True)
        r = subprocess.run([os.path.join(source, "scripts", "release"), "--no-build", "--out", folder]
                           + extra, env=env, capture_output=True, text=True)
        made = sorted(os.listdir(folder)) if os.path.isdir(folder) else []
        if r.returncode != want_rc:
            errors.append(f"caller's certificate {' '.join(extra) or 'without a time stamp'}: "
                          f"exit {r.returncode}, expected {want_rc}\n{r.stdout}{r.stderr}")
        elif want_rc and (made or "DV_SIGN_TIMESTAMP" not in r.stderr):
            errors.append(f"caller's certificate without a time stamp: refused with "
                          f"{r.stderr.strip()!r}, left {made}")
        elif not want_rc:
            for name, _ in EXES:
                ok, text = verify(os.path.join(folder, name), os.path.join(t, "ca.pem"))
                if not ok:
                    errors.append(f"{name} signed with --no-timestamp does not verify:\n{text}")
        print(f"caller's certificate {' '.join(extra) or 'without a time stamp'}: exit "
              f"{r.returncode}", flush=True)
        shutil.rmtree(folder, ignore_errors=True)
    return errors


def check_manifest(name, resources):
    errors = []
    found = [v for k, v in resources.items() if k[0] == RT_MANIFEST and k[1] == 1]
    if len(found) != 1:
        return [f"{name}: {len(found)} application manifests, expected 1"]
    root = ET.fromstring(found[0])
    ns = {"v1": "urn:schemas-microsoft-com:asm.v1", "v3": "urn:schemas-microsoft-com:asm.v3",
          "c": "urn:schemas-microsoft-com:compatibility.v1"}
    ids = [e.get("Id", "").lower() for e in root.findall("c:compatibility/c:application/c:supportedOS", ns)]
    if sorted(ids) != sorted(SUPPORTED_OS):
        errors.append(f"{name}: supportedOS {ids}, expected {sorted(SUPPORTED_OS)} "
                      f"({', '.join(SUPPORTED_OS.values())})")
    levels = [e.get("level") for e in root.iter("{%s}requestedExecutionLevel" % ns["v3"])]
    if levels != ["requireAdministrator"]:
        errors.append(f"{name}: requested execution level {levels}, expected requireAdministrator")
    cc = [e.attrib for e in root.iter("{%s}assemblyIdentity" % ns["v1"])
          if e.get("name") == "Microsoft.Windows.Common-Controls"]
    if len(cc) != 1 or cc[0].get("version") != "6.0.0.0":
        errors.append(f"{name}: common controls dependency {cc}, expected version 6.0.0.0")
    return errors


def check_exe(name, machine, dist, out, ca, source):
    errors = []
    unsigned_path, signed_path = os.path.join(dist, name), os.path.join(out, name)
    with open(unsigned_path, "rb") as f:
        unsigned = f.read()
    with open(signed_path, "rb") as f:
        signed = f.read()
    u, s = pe.PE(unsigned), pe.PE(signed)
    if s.machine != machine:
        errors.append(f"{name}: machine 0x{s.machine:x}, expected 0x{machine:x}")
    if u.certificate_table():
        errors.append(f"{name}: the unsigned build in {dist} carries a certificate table")
    cert = s.certificate_table()
    if not cert:
        return errors + [f"{name}: no certificate table after signing"]

    ok, text = verify(signed_path, ca)
    if not ok:
        errors.append(f"{name}: signature does not verify against the test CA:\n{text}")
    errors += check_description(name, text, source)

    # A changed byte of a payload resource must break the signature.
    resources = s.resources()
    key = min(k for k in resources if k[0] == "IDV")
    start, size = s.resource_places()[key]
    off = start + size // 2
    tampered = bytearray(signed)
    tampered[off] ^= 0xFF
    tampered_path = signed_path + ".tampered"
    with open(tampered_path, "wb") as f:
        f.write(tampered)
    ok, _ = verify(tampered_path, ca)
    os.remove(tampered_path)
    if ok:
        errors.append(f"{name}: the signature still verifies after payload resource {key} "
                      f"was changed at 0x{off:x}")

    # Signing appends the signature (after padding to 8 bytes) and sets the checksum
    # and the certificate table entry; every other byte stays.
    view = pe.PE(signed).unsigned_view()
    base = pe.PE(unsigned).unsigned_view()
    if view[:len(base)] != base or view[len(base):].strip(b"\0"):
        diffs = pe.first_differences(base, view[:len(base)])
        errors.append(f"{name}: signing changed more than the signature: "
                      + "; ".join(f"{n} bytes at 0x{o:x} ({w})" for o, n, w in diffs))
    if s.resources() != u.resources():
        errors.append(f"{name}: resources differ after signing")
    idv = sum(1 for k in resources if k[0] == "IDV")
    if idv == 0 or ("EXE", 3001) not in {k[:2] for k in resources}:
        errors.append(f"{name}: {idv} payload resources, reporter "
                      f"{'present' if ('EXE', 3001) in {k[:2] for k in resources} else 'missing'}")
    if not any(k[0] == RT_VERSION and k[2] == 2052 for k in resources):
        errors.append(f"{name}: no version resource in language 2052")
    errors += check_manifest(name, resources)
    print(f"{name}: {len(signed) - len(unsigned)} bytes of signature, {len(resources)} resources "
          f"({idv} payload) unchanged", flush=True)
    return errors


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--source", required=True)
    ap.add_argument("--out", required=True)
    opts = ap.parse_args()
    source, out = os.path.abspath(opts.source), os.path.abspath(opts.out)
    if os.path.exists(out):
        shutil.rmtree(out)
    env = {k: v for k, v in os.environ.items() if not k.startswith("DV_SIGN_")}
    r = subprocess.run([os.path.join(source, "scripts", "release"), "--no-build", "--out", out],
                       env=env, capture_output=True, text=True)
    print(r.stdout + r.stderr, end="", flush=True)
    if r.returncode != 0:
        print(f"FAIL scripts/release ended with {r.returncode}")
        return 1
    ca = os.path.join(out, "test-signing", "ca.pem")
    errors = []
    for name, machine in EXES:
        errors += check_exe(name, machine, os.path.join(source, "dist"), out, ca, source)
    # The release folder carries the notices of the runtime linked into the installers,
    # and its sums cover them.
    with open(os.path.join(source, "THIRD-PARTY-NOTICES"), "rb") as f:
        notices = f.read()
    try:
        with open(os.path.join(out, "THIRD-PARTY-NOTICES"), "rb") as f:
            if f.read() != notices:
                errors.append("release folder: THIRD-PARTY-NOTICES differs from the repository's")
        with open(os.path.join(out, "SHA256SUMS"), encoding="utf-8") as f:
            summed = sorted(l.split()[1] for l in f if l.strip())
        if summed != sorted(["DVInstall.exe", "DVInstall64.exe", "THIRD-PARTY-NOTICES"]):
            errors.append(f"release folder: SHA256SUMS covers {summed}")
    except FileNotFoundError as e:
        errors.append(f"release folder: {e.filename} missing")
    errors += check_caller_certificate(source, out)
    for e in errors:
        print("FAIL " + e)
    print(f"release signing: {len(EXES)} installers, {len(errors)} problems")
    return 1 if errors else 0


if __name__ == "__main__":
    sys.exit(main())
