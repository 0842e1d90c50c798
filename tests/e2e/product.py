"""What an install of release BETA_INTL/4.4100.17710 leaves on the machine.

The texts here are written out independently of the installer's tables, so a
changed table shows up as a difference instead of being trusted.
"""

import ntpath
import os
import re

from machine import ABSENT, ExitCode, State

RELEASE = "BETA_INTL/4.4100.17710"
DISPLAY_NAME = "云梭国际版"
SHORTCUT_NAME = "云梭国际版"
PUBLISHER = "青石网络科技股份有限公司"
SITE = "https://www.drovan.example/intl/"
UNINSTALL = r"SOFTWARE\Microsoft\Windows\CurrentVersion\Uninstall"
U = UNINSTALL + "\\" + DISPLAY_NAME
MAKER_ROOT = r"SOFTWARE\velmo"
MAKER = r"SOFTWARE\velmo\drovan"
RUN = r"Software\Microsoft\Windows\CurrentVersion\Run"
REMOVED_DIRS = ["config", "data", "gamelogo", "linkicons", "tmp", "skin", "log"]
UNINSTALL_COMMANDS = [
    "BETA_INTL/4.4100.17710",
    "EventPost.exe BETA_INTL/4.4100.17710 uninstall",
    "unlayer.exe",
    "VEZuzoz.exe uninstall_icon",
    "VEZuzoz64.exe uninstall_icon",
]
EMPTY_PAYLOAD_INDEXES = (6, 37, 38)
# %ProgramFiles% as the installer's own process sees it, by lane (winerig.LANES): a
# 32-bit program on 64-bit Windows gets the 32-bit program folder.
PROGRAM_FILES = {"x86_64": r"C:\Program Files", "wow64": r"C:\Program Files (x86)",
                 "win32": r"C:\Program Files"}
# The icon-animation tool a wizard install runs: the 64-bit build wherever Windows is
# 64-bit (IsWow64Process is true for the 32-bit installer there), else the 32-bit one.
ICON_TOOL = {"x86_64": "VEZuzoz64.exe", "wow64": "VEZuzoz64.exe", "win32": "VEZuzoz.exe"}
WOW6432 = r"SOFTWARE\Wow6432Node"
PROGRAMS = ("drovan.exe", "uninstall.exe", "eventpost.exe", "linkmedic.exe", "unlayer.exe",
            "vezuzoz.exe", "vezuzoz64.exe")

_payload_cache = {}
# The demo payload's longest relative path, in bytes, and the longest text the
# install builds on the directory and its separator: the install event command
# with the quotes around its program. A directory longer than 259 - 1 - the
# latter is refused.
LONGEST_PAYLOAD_PATH = 43
LONGEST_PATH_BELOW_DIR = len('""' + "EventPost.exe " + RELEASE + "/0 install")


def payload(build):
    """[(relative path with backslashes, size, sha256)] in resource order, from the
    payload tree the build generated."""
    if build not in _payload_cache:
        with open(os.path.join(build, "payload.list"), encoding="utf-8") as f:
            names = [l.rstrip("\n") for l in f if l.strip()]
        sums = {}
        with open(os.path.join(build, "payload.sha256"), encoding="utf-8") as f:
            for line in f:
                sha, name = line.rstrip("\n").split("  ", 1)
                sums[name] = sha
        entries = [(n.replace("/", "\\"), os.path.getsize(os.path.join(build, "payload", n)),
                    sums[n]) for n in names]
        assert len(entries) == 141, len(entries)
        assert max(len(n.encode("gbk")) for n in names) == LONGEST_PAYLOAD_PATH
        assert all(entries[i][1] == 0 for i in EMPTY_PAYLOAD_INDEXES)
        _payload_cache[build] = entries
    return _payload_cache[build]


def payload_index(build, name):
    return next(i for i, e in enumerate(payload(build)) if e[0].lower() == name.lower())


def version_info(exe_name):
    """The installer's version resource as Windows reads it (the probe's "version")."""
    return {
        "fileVersion": "4.4100.17710.0", "productVersion": "4.4100.17710.0",
        "translations": [[2052, 1200]],
        "strings": {"CompanyName": PUBLISHER, "FileDescription": "云梭国际版安装程序",
                    "FileVersion": "4.4100.17710", "InternalName": "DVInstall",
                    "OriginalFilename": exe_name, "ProductName": DISPLAY_NAME,
                    "ProductVersion": "4.4100.17710"},
    }


def default_dir(p):
    return PROGRAM_FILES[p.lane] + "\\DroVan_Intl"


def not_in_other_view(s, p, key):
    """The installer registers in the registry view a 32-bit process sees by default:
    on 64-bit Windows key must be absent from the 64-bit view; 32-bit Windows has one
    view, and nothing may land under a Wow6432Node branch of it."""
    if p.lane == "win32":
        s.key(32, "HKLM", WOW6432 + key[len("SOFTWARE"):], False)
    else:
        s.key(64, "HKLM", key, False)
    return s


def uninstall_dat(link=SHORTCUT_NAME + ".lnk", name=DISPLAY_NAME, commands=UNINSTALL_COMMANDS):
    """uninstall.dat: a 64-byte and a 128-byte GBK record, then 128 bytes per command."""
    b = link.encode("gbk").ljust(64, b"\0") + name.encode("gbk").ljust(128, b"\0")
    for c in commands:
        b += c.encode("gbk").ljust(128, b"\0")
    return b


def registration(d, autorun=False):
    """The registration table in write order: (key, value name, data)."""
    client = d + "\\drovan.exe"
    rows = [
        (U, "DisplayName", DISPLAY_NAME),
        (U, "InstallLocation", d),
        (U, "UninstallString", f'"{d}\\Uninstall.exe"'),
        (U, "QuietUninstallString", f'"{d}\\Uninstall.exe" -s'),
        (U, "DisplayIcon", client),
        (MAKER, "path", client),
        (U, "Publisher", PUBLISHER),
        (U, "URLInfoAbout", SITE),
        (U, "URLUpdateInfo", SITE),
        (U, "HelpLink", SITE),
    ]
    if autorun:
        rows.append((RUN, "drovan", f'"{client}"'))
    return rows


INNO_ID = "Inno Setup Uninstall Log (b)"


def inno_log(app_id):
    """An Inno Setup uninstall log's header naming app_id (this product's display
    name makes it one of this product's earlier installs)."""
    return INNO_ID.encode().ljust(64, b"\0") + app_id.encode("gbk").ljust(128, b"\0") + b"x" * 300


def log_lines_uninstall_data(d, failure=None, existed=False, dir_w=None):
    lines = ["path file exit"] if existed else []
    lines.append((dir_w or d) + "\\uninstall.dat")
    if failure is None:
        lines.append("create file succeed")
    else:
        lines += ["open failed", f"error code   {failure}"]
    return lines


def install_log(d, autorun=False, **uninstall_data):
    """install.log as a Windows text-mode file: GBK, CRLF."""
    lines = log_lines_uninstall_data(d, **uninstall_data)
    for _, _, data in registration(d, autorun):
        lines += [f"value data: {data}", f"len :{len(data.encode('utf-16-le')) // 2}"]
    return "".join(l + "\r\n" for l in lines).encode("gbk")


def links(facts, d):
    ql = facts["appdata"] + r"\Microsoft\Internet Explorer\Quick Launch"
    group = facts["programs"] + "\\" + DISPLAY_NAME
    client = dict(target=d + "\\drovan.exe", workdir=d, show=1, args="", icon="", iconIndex=0,
                  description="", hotkey=0)
    return {
        group + "\\" + SHORTCUT_NAME + ".lnk": client,
        group + "\\网络修复工具.lnk": dict(client, target=d + "\\LinkMedic.exe"),
        group + "\\卸载 " + DISPLAY_NAME + ".lnk": dict(client, target=d + "\\Uninstall.exe"),
        ql + "\\" + SHORTCUT_NAME + ".lnk": client,
        ql + "\\User Pinned\\TaskBar\\" + SHORTCUT_NAME + ".lnk": client,
        facts["desktop"] + "\\" + SHORTCUT_NAME + ".lnk": client,
    }


def slash_dir(d):
    """The target directory as the event command line carries it: "/" separators
    and a trailing "/" (a 0x5C trail byte of a double-byte character stays)."""
    out = []
    for ch in d:
        out.append("/" if ch == "\\" else ch)
    s = "".join(out)
    return s if s.endswith("/") else s + "/"


def event_command(d, code):
    return f'"{slash_dir(d)}EventPost.exe" {RELEASE}/{code} install'


def is_reporter(facts, event="startinstall"):
    pat = re.compile(r'^"' + re.escape(facts["temp"]) + r'\\Ver[0-9A-Fa-f]+\.tmp" '
                     + re.escape(RELEASE) + r"/\d " + re.escape(event) + "$")
    return lambda e: bool(pat.match(e["cmd"]))


def is_event(d, code):
    cmd = event_command(d, code)
    return lambda e: e["cmd"] == cmd


def is_any_event(code):
    tail = f" {RELEASE}/{code} install"
    return lambda e: e["cmd"].endswith(tail) and "eventpost" in e["path"].lower()


def is_client(d):
    return lambda e: e["path"].lower() == (d + "\\drovan.exe").lower() and not e["note"]


def is_encode(ident=None):
    if ident is None:
        return lambda e: e["note"].startswith("drovan_encode")
    note = f"drovan_encode len={len(ident.encode('gbk'))} mode=1 flags=0"
    return lambda e: e["note"] == note


def is_program(name):
    return lambda e: e["path"].lower().endswith("\\" + name)


def installed(p, build, d, event=0, client=True, runs=1, dir_w=None):
    """The full machine state after a silent install into d with install event
    `event`, starting the client or not; `runs` counts the installer runs in the
    prefix (each reports "startinstall" once). dir_w is the worker's backslash
    copy of the target as given, which keeps a trailing separator of the argument;
    the uninstall data step logs its file path from it."""
    s = State()
    s.trees[d] = ({rel: (size, sha) for rel, size, sha in payload(build)}, False)
    s.file(d + "\\uninstall.dat", uninstall_dat())
    assert len(uninstall_dat()) == 832
    s.file(r"C:\Windows\install.log", install_log(d, dir_w=dir_w))
    s.file(d + r"\config\subSalesID.txt", ABSENT)
    for key, name, data in registration(d):
        s.value(32, "HKLM", key, name, data)
    s.exact_keys.add((32, "HKLM", U))
    s.value(32, "HKLM", RUN, "drovan", ABSENT)
    s.value(64, "HKLM", RUN, "drovan", ABSENT)
    # A 64-bit build writes where the 32-bit shipping build writes: the 32-bit view.
    not_in_other_view(s, p, U)
    not_in_other_view(s, p, MAKER_ROOT)
    s.links.update(links(p.facts, d))
    s.rule("startinstall", is_reporter(p.facts), runs)
    s.rule(f"event /{event} install", is_event(d, event), 1)
    s.rule(f"event /{1 - event} install", is_any_event(1 - event), 0)
    s.rule("client drovan.exe", is_client(d), 1 if client else 0)
    s.rule("sales id encoder", is_encode(), 0)
    s.journal_order = ["startinstall", f"event /{event} install", "client drovan.exe"]
    s.reporter_copies = runs
    return s


# Which file of the install each registry value and link names: it is written
# only when that file is in the directory.
UNINSTALLER, CLIENT, REPAIR_TOOL = "uninstall.exe", "drovan.exe", "linkmedic.exe"


def value_names_file(key, name):
    return UNINSTALLER if key == U and name != "DisplayIcon" else CLIENT


def link_names_file(link):
    return ntpath.basename(link["target"]).lower()


def incomplete(p, build, d, failed, event=0, dir_w=None, present=(), autorun=False, gone=()):
    """Some payload files could not be written: failed is [(relative path, Windows
    error code)]; `present` names those of them that still stand there as files
    (an earlier install's copy, held open or read-only); `gone` names files that
    were written but were not there as written at the install's end (another
    program deleted them). The rest of the payload and uninstall.dat are there,
    install.log names each failed and each gone file; each registry value and link
    is there exactly when the file it names is; no client start; exit 4."""
    s = installed(p, build, d, event=event, client=False, dir_w=dir_w)
    s.exit = ExitCode.kPayloadIncomplete
    entries = s.trees[d][0]
    names = {k.lower(): k for k in entries}
    for rel in [rel for rel, _ in failed] + list(gone):
        entries.pop(names.get(rel.lower(), rel), None)
    missing = ({rel.lower() for rel, _ in failed} - {rel.lower() for rel in present}) | \
        {rel.lower() for rel in gone}
    lines = log_lines_uninstall_data(d, dir_w=dir_w)
    lines += [f"payload file not written: {d}\\{rel}   {err}" for rel, err in failed]
    if failed:
        lines.append(f"payload incomplete: {len(failed)} of 141 files not written")
    for key, name, data in registration(d, autorun):
        if value_names_file(key, name) in missing:
            s.value(32, "HKLM", key, name, ABSENT)
        else:
            lines += [f"value data: {data}", f"len :{len(data.encode('utf-16-le')) // 2}"]
    # A key that is not written at all is checked as a key (below), not value by value.
    if UNINSTALLER in missing:
        s.values.pop((32, "HKLM", U), None)
    if CLIENT in missing:
        s.values.pop((32, "HKLM", MAKER), None)
    # Checked last of all, after every step that names the files.
    lines += [f"payload file not as written at the end: {d}\\{rel}"
              for rel in sorted(gone, key=lambda r: payload_index(build, r))]
    s.file(r"C:\Windows\install.log", "".join(l + "\r\n" for l in lines).encode("gbk"))
    if UNINSTALLER in missing:
        s.exact_keys.discard((32, "HKLM", U))
        s.key(32, "HKLM", U, False)
    if CLIENT in missing:
        s.key(32, "HKLM", MAKER, False)
    for path, link in links(p.facts, d).items():
        if link_names_file(link) in missing:
            s.links[path] = ABSENT
    return s


def payload_order_pairs(build, failed):
    """[(relative path, error)] sorted as the payload list writes them (install.log
    follows it)."""
    return sorted(failed, key=lambda f: payload_index(build, f[0]))


def nothing_installed(p, d, reporter=0):
    """No trace of an install; `reporter` is the number of start events, None for
    any number."""
    s = State()
    s.file(d, ABSENT)
    s.file(r"C:\Windows\install.log", ABSENT)
    for key in (U, MAKER_ROOT):
        s.key(32, "HKLM", key, False)
        not_in_other_view(s, p, key)
    for path in links(p.facts, d):
        s.links[path] = ABSENT
    s.rule("startinstall", is_reporter(p.facts), reporter)
    s.reporter_copies = reporter
    return s
