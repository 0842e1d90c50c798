#!/usr/bin/python3
"""Builds the installers the benchmark races against, for one payload tree, from
Debian's own tools (the bench's setup installs them: nsis, wixl, mingw-w64).

  build_peers.py PAYLOAD_DIR ORDER_FILE OUT_DIR [KIND ...]

PAYLOAD_DIR holds the payload files; ORDER_FILE lists their relative paths ("/"
separators, one a line) in the order every peer writes them. Kinds (default all):
  nsis-store  NSIS, SetCompress off            -> nsis-store.exe
  nsis-zlib   NSIS, SetCompressor zlib          -> nsis-zlib.exe
  nsis-lzma   NSIS, SetCompressor /SOLID lzma   -> nsis-lzma.exe
  msi         wixl, MSZIP cabinet in the .msi   -> peer.msi, msi.product-code
  raw         the raw-write floor (raw_write.c) -> raw-write.exe
Every NSIS peer takes "/S /D=<dir>"; so does raw-write.exe (RAW_WAY=mapped or
buffered, RAW_IDLE_MS); the MSI is installed with "msiexec /i peer.msi /qn
INSTALLDIR=<dir>" and removed with "msiexec /x <product code> /qn".
"""

import os
import subprocess
import sys
import uuid
from xml.sax.saxutils import quoteattr

HERE = os.path.dirname(os.path.abspath(__file__))
KINDS = ("nsis-store", "nsis-zlib", "nsis-lzma", "msi", "raw")
NSIS_COMPRESSION = {"nsis-store": "SetCompress off", "nsis-zlib": "SetCompressor zlib",
                    "nsis-lzma": "SetCompressor /SOLID lzma"}


def run(cmd, cwd):
    r = subprocess.run(cmd, cwd=cwd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    if r.returncode != 0:
        sys.exit(f"{' '.join(cmd)} failed ({r.returncode}):\n{r.stdout[-3000:]}")


def nsis_text(text):
    """A string for a double-quoted NSIS argument: "$" is its variable mark."""
    return text.replace("$", "$$").replace('"', '$\\"')


def build_nsis(kind, payload, order, out):
    # The 64-bit stub: this machine's Wine runs 64-bit programs natively (32-bit
    # ones only in the emulated lane), and the installer it races is 64-bit too.
    lines = ["Target amd64-unicode", 'Name "peer"', f'OutFile "{kind}.exe"', r'InstallDir "C:\peer"',
             "RequestExecutionLevel admin", "SilentInstall silent", NSIS_COMPRESSION[kind],
             "SetOverwrite on", "Section"]
    folder = None
    for rel in order:
        parent, _, name = rel.rpartition("/")
        if parent != folder:
            sub = "\\" + parent.replace("/", "\\") if parent else ""
            lines.append(f'  SetOutPath "$INSTDIR{nsis_text(sub)}"')
            folder = parent
        src = os.path.join(payload, *rel.split("/"))
        lines.append(f'  File "/oname={nsis_text(name)}" "{nsis_text(src)}"')
    lines += ["SectionEnd", ""]
    script = os.path.join(out, f"{kind}.nsi")
    with open(script, "w", encoding="utf-8") as f:
        f.write("\n".join(lines))
    run(["makensis", "-V2", "-INPUTCHARSET", "UTF8", script], out)


def build_msi(payload, order, out):
    """One component per file (its key path), every folder of the tree under INSTALLDIR."""
    stamp = "\n".join(order)
    product = "{" + str(uuid.uuid5(uuid.NAMESPACE_URL, "peer-product " + stamp)).upper() + "}"
    upgrade = "{" + str(uuid.uuid5(uuid.NAMESPACE_URL, "peer-upgrade")).upper() + "}"
    tree = {}  # folder -> {subfolder names}, files
    files = {}
    for i, rel in enumerate(order):
        parent, _, _ = rel.rpartition("/")
        files.setdefault(parent, []).append((i, rel))
        parts = parent.split("/") if parent else []
        for k in range(len(parts)):
            tree.setdefault("/".join(parts[:k]), set()).add("/".join(parts[:k + 1]))
    ids = {"": "INSTALLDIR"}
    lines = []

    def folder_xml(path, depth):
        pad = "  " * depth
        for i, rel in files.get(path, []):
            guid = str(uuid.uuid5(uuid.NAMESPACE_URL, "peer-file " + rel)).upper()
            src = rel  # wixl finds a file relative to the folder it runs in
            lines.append(f'{pad}<Component Id="c{i}" Guid="{guid}"><File Id="f{i}" '
                         f'Name={quoteattr(rel.rpartition("/")[2])} Source={quoteattr(src)} '
                         f'KeyPath="yes"/></Component>')
        for sub in sorted(tree.get(path, ())):
            ids[sub] = f"d{len(ids)}"
            lines.append(f'{pad}<Directory Id="{ids[sub]}" Name={quoteattr(sub.rpartition("/")[2])}>')
            folder_xml(sub, depth + 1)
            lines.append(f"{pad}</Directory>")

    folder_xml("", 4)
    refs = "\n".join(f'      <ComponentRef Id="c{i}"/>' for i in range(len(order)))
    wxs = f"""<?xml version="1.0" encoding="utf-8"?>
<Wix xmlns="http://schemas.microsoft.com/wix/2006/wi">
  <Product Id="{product}" Name="peer" Language="1033" Version="1.0.0" Manufacturer="bench"
           UpgradeCode="{upgrade}">
    <Package InstallerVersion="200" Compressed="yes" InstallScope="perMachine"/>
    <Media Id="1" Cabinet="peer.cab" EmbedCab="yes"/>
    <Directory Id="TARGETDIR" Name="SourceDir">
      <Directory Id="ProgramFiles64Folder">
        <Directory Id="INSTALLDIR" Name="peer">
{chr(10).join(lines)}
        </Directory>
      </Directory>
    </Directory>
    <Feature Id="All" Level="1">
{refs}
    </Feature>
  </Product>
</Wix>
"""
    with open(os.path.join(out, "peer.wxs"), "w", encoding="utf-8") as f:
        f.write(wxs)
    run(["wixl", "-a", "x64", "-o", os.path.join(out, "peer.msi"), os.path.join(out, "peer.wxs")],
        payload)
    with open(os.path.join(out, "msi.product-code"), "w") as f:
        f.write(product + "\n")


def c_text(text):
    """A wide C string literal; every character beyond ASCII as its own \\x escape."""
    out = []
    for ch in text:
        if ch in '\\"':
            out.append("\\" + ch)
        elif 0x20 <= ord(ch) < 0x7F:
            out.append(ch)
        else:
            out.append(f'" L"\\x{ord(ch):04x}" L"')
    return 'L"' + "".join(out) + '"'


def build_raw(payload, order, out):
    sizes = [os.path.getsize(os.path.join(payload, *rel.split("/"))) for rel in order]
    with open(os.path.join(out, "payload_table.h"), "w", encoding="utf-8") as f:
        f.write("static const struct { const wchar_t* path; unsigned long size; } kPayload[] = {\n")
        for rel, size in zip(order, sizes):
            f.write(f"  {{{c_text(rel.replace('/', chr(92)))}, {size}ul}},\n")
        f.write(f"}};\nstatic const int kPayloadCount = {len(order)};\n")
    with open(os.path.join(out, "payload.rc"), "w", encoding="utf-8") as f:
        for i, (rel, size) in enumerate(zip(order, sizes)):
            if size:  # a resource has at least one byte
                src = os.path.join(payload, *rel.split("/")).replace("\\", "\\\\")
                f.write(f'{i + 1} RCDATA "{src}"\n')
    run(["x86_64-w64-mingw32-windres", "-O", "coff", "-c", "65001", "payload.rc", "payload.res"], out)
    run(["x86_64-w64-mingw32-gcc", "-O2", "-Wall", "-municode", "-I", out, "-o", "raw-write.exe",
         os.path.join(HERE, "raw_write.c"), "payload.res", "-Wl,--file-alignment,0x1000"], out)


def main(argv):
    if len(argv) < 4:
        sys.exit(__doc__)
    payload, order_file, out = (os.path.abspath(a) for a in argv[1:4])
    kinds = argv[4:] or list(KINDS)
    with open(order_file, encoding="utf-8") as f:
        order = [l.rstrip("\n") for l in f if l.strip()]
    os.makedirs(out, exist_ok=True)
    for kind in kinds:
        if kind.startswith("nsis-"):
            build_nsis(kind, payload, order, out)
        elif kind == "msi":
            build_msi(payload, order, out)
        elif kind == "raw":
            build_raw(payload, order, out)
        else:
            sys.exit(f"unknown kind {kind}")
        print(f"built {kind}", flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
