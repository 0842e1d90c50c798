#!/usr/bin/python3
"""The install directory swapped under the install: a second local user who owns
the folder above it renames it away and puts a link to another folder (a stand-in
for System32 or another program's folder) in its place, at one moment of the run
after another. The moments are the test build's points between a check and the
act it allows (DVInstallFaults.exe): at each, the installer waits while a host
program, the swapper, makes the swap (Wine does not stop a host program, as it
would stop a program in the prefix from moving a folder the installer holds).

Every row: the folder the link leads to is byte for byte as it was, no file more
or less; the run stops and says so in install.log ("install directory changed
during install, stopped: ..."); nothing is registered for the swapped name, the
client is never started; exit code 2 when nothing was written yet, else 4."""

import hashlib
import os
import re
import sys

import machine
import product
from machine import (FAULTS_INSTALLER, HANDSHAKE, ExitCode, Scenario, earlier_install, faults,
                     handshaking, plant, write_file)

D = r"C:\Swap\DroVan"
AWAY = r"C:\Swap\Away"
VICTIM = r"C:\Victim"
ARGS = ["/s", "x", D, "1"]  # the client is asked for: it must still never start
# An earlier run's install.log: gone after every stop, the file holds this run's lines only.
EARLIER_LINE = "an earlier run's line"


def victim_files(build):
    """What the other folder holds: files named as payload files (at the top and in
    a sub-folder) and as the removal list's entries, each with bytes of its own."""
    payload = [rel for rel, _, _ in product.payload(build)]
    top = [rel for rel in payload if "\\" not in rel][:3]
    deep = [rel for rel in payload if "\\" in rel][:2]
    names = top + deep + ["drovan.exe", "user.ini", r"config\settings.ini", r"data\keep.bin",
                          r"log\today.log", "uninstall.dat"]
    seen, files = set(), {}
    for rel in names:
        if rel.lower() not in seen:
            seen.add(rel.lower())
            files[rel] = f"the other folder's own {rel}".encode()
    return files


def victim(build):
    return plant(*[write_file(VICTIM + "\\" + rel, data) for rel, data in victim_files(build).items()])


def victim_kept(s, build, extra=None):
    """The other folder exactly as planted (with `extra` files of its own), byte for
    byte: nothing of this run written, deleted or replaced there."""
    files = dict(victim_files(build), **(extra or {}))
    s.trees[VICTIM] = ({rel: (len(data), hashlib.sha256(data).hexdigest())
                        for rel, data in files.items()}, True)


def link_in_place(folder, to):
    """The host folder `folder` renamed to <folder>.away and a link to host folder
    `to` put at its name."""
    os.rename(folder, folder + ".away")
    os.symlink(os.path.relpath(to, os.path.dirname(folder)), folder)


def swap(p):
    """Renames the directory away and links its name to the other folder."""
    target = p.unix(D)
    os.rename(target, p.unix(AWAY))
    os.symlink(os.path.relpath(p.unix(VICTIM), os.path.dirname(target)), target)


def link_absent(p):
    """The directory does not exist: its name is linked to the other folder (a user
    program watching the parent folder can do it the moment the installer looked)."""
    target = p.unix(D)
    if os.path.lexists(target):
        # Made by the installer since it looked: renamed away as in swap().
        os.rename(target, p.unix(AWAY))
    os.symlink(os.path.relpath(p.unix(VICTIM), os.path.dirname(target)), target)


def link_middle(p):
    """The directory and the folder above it do not exist: that folder's name is
    linked to the drive root, so the directory's name (C:\\Swap\\Mid\\Victim) leads
    to the other folder through a link in a middle folder, not at its last."""
    middle = p.unix(MIDDLE)
    os.symlink(os.path.relpath(p.unix("C:\\"), os.path.dirname(middle)), middle)


def swapped(point, nth, exit_code, earlier, d=D):
    changed_line = f"install directory changed during install, stopped: {d}"

    def expect(p):
        s = machine.State()
        s.exit = exit_code
        victim_kept(s, p.rig.build)
        if point in STOPPED_AT_START:
            # Started afresh: this run's line only, the earlier run's gone.
            s.file(r"C:\Windows\install.log", (changed_line + "\r\n").encode("gbk"))
        elif point == "worker-recheck":
            # Refused by the worker before any step: started afresh, no line of its own.
            s.file(r"C:\Windows\install.log", b"")
        else:
            s.file(r"C:\Windows\install.log", ("lines", [changed_line], [EARLIER_LINE]))
        # Whatever an earlier install registered, nothing names the swapped directory's
        # new contents: no client run, no link or event from this run.
        s.journal_closed = False
        s.rule("client", product.is_client(d), 0)
        if not earlier:
            s.rule("event", product.is_any_event("0"), 0)
        s.fired = [("at", nth, point)]
        return s
    return expect


def row(name, point, nth, exit_code, earlier):
    setup = [victim_setup]
    act, d, args = swap, D, ARGS
    if earlier == ABSENT_MIDDLE:
        # The folder above the folder above the directory exists; the other folder,
        # holding an install's data, is C:\\Victim, where a link at the middle
        # folder's name leads the directory's.
        setup.insert(0, plant(("mkdir", MIDDLE.rsplit("\\", 1)[0])))
        act, d, earlier = link_middle, MIDDLE_D, False
        args = ["/s", "x", d, "1"]
    elif earlier == ABSENT_DIR:
        # Only the folder above exists; the other folder holds an install's data.
        setup.insert(0, plant(("mkdir", D.rsplit("\\", 1)[0])))
        act, earlier = link_absent, False
    elif earlier:
        setup.insert(0, earlier_install(["/s", "x", D, "0"]))
    else:
        # A plain empty folder the user made is enough to swap.
        setup.insert(0, plant(("mkdir", D)))
    setup.append(plant(write_file(r"C:\Windows\install.log", (EARLIER_LINE + "\r\n").encode())))
    # Counted from the worker's hold on: the reporter's copy and the earlier links
    # are deleted before the removal list.
    after = ("" if point in ("worker-recheck", "target-judged", "target-held")
             else "|after:target-held")
    env = faults(f"at|{point}|{nth}|handshake:{HANDSHAKE}{after}")
    return Scenario(name, args, swapped(point, nth, exit_code, earlier, d), setup=setup, env=env,
                    installer=FAULTS_INSTALLER, action=handshaking(args, env, act))


def victim_setup(p, ctx):
    victim(ctx.build)(p, ctx)


# Where the install stops before any step, with install.log holding that line only.
STOPPED_AT_START = ("target-judged", "target-held")

# The directory does not exist when the worker judges it (the "earlier" column);
# nor does the folder above it.
ABSENT_DIR = "absent"
ABSENT_MIDDLE = "absent, and the folder above it"
MIDDLE = r"C:\Swap\Mid"
MIDDLE_D = MIDDLE + "\\" + VICTIM.rsplit("\\", 1)[1]

# The moments: (what the row shows, the point, its passing, exit code, earlier install).
MOMENTS = [
    # A directory that did not exist is made and held before anything reads or
    # deletes below its name: the other folder's uninstall.dat never makes its
    # data a removal list's.
    ("while absent, right after the worker judged it: refused, the other folder whole",
     "target-judged", 1, ExitCode.kTargetRefused, ABSENT_DIR),
    ("right after the worker made and held it: refused, the other folder whole",
     "target-held", 1, ExitCode.kTargetRefused, ABSENT_DIR),
    # ... also when the link is put at a folder above it that did not exist either:
    # each folder made is proven its parent's own, not only the last.
    ("while absent with the folder above, that folder linked right after the judgement: "
     "refused, the other folder whole", "target-judged", 1, ExitCode.kTargetRefused,
     ABSENT_MIDDLE),
    # Before the worker's own judgement: a link that leads elsewhere, refused as such.
    ("before the worker judged it: refused as a link", "worker-recheck", 1,
     ExitCode.kTargetRefused, False),
    # ... also where HKLM registers an install at that name: the name itself is now
    # the link, and the registered text leads through it, proving nothing.
    ("before the worker judged it, over a registered install: refused as a link",
     "worker-recheck", 1, ExitCode.kTargetRefused, True),
    ("between the worker's judgement and its first step: refused, nothing written",
     "target-held", 1, ExitCode.kTargetRefused, False),
    ("after a removal-list entry was found to be itself, before its delete",
     "delete-checked", 4, ExitCode.kPayloadIncomplete, True),
    ("before the first payload file is made", "payload-checked", 1,
     ExitCode.kPayloadIncomplete, False),
    ("in the middle of the payload", "payload-checked", 60, ExitCode.kPayloadIncomplete, False),
    ("after a file in the way was found a plain file, before it is renamed aside",
     "replace-checked", 1, ExitCode.kPayloadIncomplete, True),
    ("after the last payload file", "payload-written", 141, ExitCode.kPayloadIncomplete, False),
    ("before the event programs, uninstall data, links and registration", "steps-checked", 1,
     ExitCode.kPayloadIncomplete, False),
]

# --- a link's folder swapped after its check ---------------------------------------

def pinned_folder(p):
    return p.facts["appdata"] + r"\Microsoft\Internet Explorer\Quick Launch\User Pinned\TaskBar"


def swap_pinned(p):
    """The user's pinned-taskbar folder renamed away, a link to the other folder in
    its place (on Windows the user would point it at the all-users StartUp folder)."""
    folder = p.unix(pinned_folder(p))
    link_in_place(folder, p.unix(VICTIM))


def expect_pinned_swapped(p):
    # The link file is made below the folder held as itself: it lands in the folder
    # that was checked (now renamed away), never behind the link.
    s = product.installed(p, p.rig.build, D, client=False)
    victim_kept(s, p.rig.build)
    link_name = product.SHORTCUT_NAME + ".lnk"
    s.links.pop(pinned_folder(p) + "\\" + link_name)
    s.file(pinned_folder(p) + ".away\\" + link_name, machine.PRESENT)
    s.fired = [("at", 5, "link-folder-held")]
    return s


def expect_pinned_swapped_before_delete(p):
    # Swapped while the quick-launch link is made, before the old pinned link is
    # deleted: the delete acts below the pinned folder held as itself, which the
    # swap made a link: the other folder's file of the link's name stays, and no
    # link is written behind the link.
    s = product.installed(p, p.rig.build, D, client=False)
    link_name = product.SHORTCUT_NAME + ".lnk"
    victim_kept(s, p.rig.build, {link_name: ADMIN_LINK})
    s.links.pop(pinned_folder(p) + "\\" + link_name)
    s.file(pinned_folder(p) + ".away\\" + link_name, machine.ABSENT)
    s.fired = [("at", 4, "link-folder-held")]
    return s


ADMIN_LINK = b"an administrator's file of the link's name"
PINNED_EARLY_ENV = faults(f"at|link-folder-held|4|handshake:{HANDSHAKE}")


def swap_pinned_parent(p):
    """The folder above the pinned-taskbar folder ("User Pinned") renamed away and a
    link to the other folder put in its place: the pinned folder's name then leads
    to the other folder's TaskBar\\, an administrator's, through a middle link."""
    folder = os.path.dirname(p.unix(pinned_folder(p)))
    link_in_place(folder, p.unix(VICTIM))


def expect_pinned_parent_swapped(p):
    # The pinned folder is held folder by folder below the shell's AppData: the
    # middle link holds nothing, so the administrator's file of the link's name in
    # the other folder's TaskBar\ stays and no link is written there, nor in the
    # folder renamed away.
    s = product.installed(p, p.rig.build, D, client=False)
    link_name = product.SHORTCUT_NAME + ".lnk"
    victim_kept(s, p.rig.build, {"TaskBar\\" + link_name: ADMIN_LINK})
    s.links.pop(pinned_folder(p) + "\\" + link_name)
    away = os.path.dirname(pinned_folder(p).replace("\\", "/")).replace("/", "\\") + ".away"
    s.file(away + "\\TaskBar\\" + link_name, machine.ABSENT)
    s.fired = [("at", 4, "link-folder-held")]
    return s


# --- a folder inside the directory swapped while the removal list deletes ------------

# An earlier install (its client marks it) whose config\ holds one folder of three
# files; the removal list's first delete is the first of them, and the folder is
# swapped right then, while config\ is being deleted.
REMOVAL_SWAP_ENV = faults(f"at|delete-checked|1|handshake:{HANDSHAKE}|after:target-held")
REMOVAL_ARGS = ["/s", "x", D, "0"]
SUB = r"config\sub"
SUB_FILES = {name: f"the other folder's own {name}".encode() for name in ("a.txt", "b.txt", "c.txt")}


def removal_setup(p, ctx):
    plant(write_file(D + r"\drovan.exe", b"an earlier install's client"),
          *[write_file(D + "\\" + SUB + "\\" + name, b"the earlier install's " + name.encode())
            for name in SUB_FILES],
          *[write_file(VICTIM + "\\" + rel, data)
            for rel, data in dict(victim_files(ctx.build), **SUB_FILES).items()])(p, ctx)


def swap_sub(p):
    """config\\sub\\ renamed away and a link to the other folder put in its place, while
    its first file is being deleted (a user who can write in the directory)."""
    folder = p.unix(D + "\\" + SUB)
    link_in_place(folder, p.unix(VICTIM))


def expect_removal_swapped(p):
    # Each entry of the tree is opened below its folder's handle: the folder being
    # deleted is held, and no delete reaches the other folder's files of the same
    # names (where the files renamed away end is Wine's: see docs/robustness.md).
    # The install goes on.
    s = product.installed(p, p.rig.build, D, client=False)
    victim_kept(s, p.rig.build, SUB_FILES)
    s.fired = [("at", 1, "delete-checked")]
    return s


# --- the directory swapped after the registration and the start menu links ----------

AFTER_REGISTRATION_ENV = faults(f"at|link-folder-held|4|handshake:{HANDSHAKE}")


def expect_swapped_after_registration(p):
    # Found when the step after the links asks: what this run registered and linked
    # naming the directory is taken back with the files (the start menu group too),
    # since the name now leads elsewhere; the other folder whole.
    s = swapped("link-folder-held", 4, ExitCode.kPayloadIncomplete, False)(p)
    s.rule("event", product.is_any_event("0"), 1)  # run before the swap
    s.key(32, "HKLM", product.U, False)
    s.value(32, "HKLM", product.MAKER, "path", machine.ABSENT)
    s.value(32, "HKLM", product.RUN, "drovan", machine.ABSENT)
    for path in product.links(p.facts, D):
        s.links[path] = machine.ABSENT
    s.file(p.facts["programs"] + "\\" + product.DISPLAY_NAME, machine.ABSENT)
    return s


PINNED_BELOW_APPDATA = r"Microsoft\Internet Explorer\Quick Launch\User Pinned\TaskBar"


def swap_appdata(p):
    """The shell folder itself (AppData\\Roaming) renamed away and a link to the other
    folder put in its place, the other folder holding the pinned-taskbar folder's path
    and an administrator's file of the link's name there."""
    folder = p.unix(p.facts["appdata"])
    link_in_place(folder, p.unix(VICTIM))


def expect_appdata_swapped(p):
    # The shell folder is held never through a link at its own name: nothing is
    # deleted or written behind it. (The quick-launch link, made before the swap, is
    # in the folder renamed away.)
    s = product.installed(p, p.rig.build, D, client=False)
    link_name = product.SHORTCUT_NAME + ".lnk"
    victim_kept(s, p.rig.build, {PINNED_BELOW_APPDATA + "\\" + link_name: ADMIN_LINK})
    s.links.pop(pinned_folder(p) + "\\" + link_name)
    s.links.pop(p.facts["appdata"] + r"\Microsoft\Internet Explorer\Quick Launch" + "\\" +
                link_name)
    s.fired = [("at", 4, "link-folder-held")]
    return s


# --- a payload folder swapped between its making and its use ------------------------

# The payload's folders in install order: the top folder's files first, then
# config\ (the second folder the payload step makes).
PAYLOAD_FOLDER = "config"
PAYLOAD_FOLDER_ENV = faults(f"at|payload-folder-made|2|handshake:{HANDSHAKE}")
PAYLOAD_FOLDER_ARGS = ["/s", "x", D, "0"]


def swap_payload_folder(p):
    """The payload folder config\\, just made, renamed away and a link to the other
    folder put in its place before the folder is opened for its files."""
    folder = p.unix(D + "\\" + PAYLOAD_FOLDER)
    link_in_place(folder, p.unix(VICTIM))


def expect_payload_folder_swapped(p):
    # The folder is opened below the held directory and found not to be its own
    # entry: none of its files is written (behind the link or anywhere); the
    # install goes on and says it is incomplete.
    s = machine.State()
    s.exit = ExitCode.kPayloadIncomplete
    victim_kept(s, p.rig.build)
    first = next(rel for rel, _, _ in product.payload(p.rig.build)
                 if rel.lower().startswith(PAYLOAD_FOLDER + "\\"))
    s.file(D + "\\" + PAYLOAD_FOLDER + ".away" + first[len(PAYLOAD_FOLDER):], machine.ABSENT)
    s.journal_closed = False
    s.fired = [("at", 2, "payload-folder-made")]
    return s


# --- the sales identifier's folder swapped after its check -------------------------

def swap_config(p):
    """The install's config\\ folder renamed away, a link to the other folder in its
    place (on Windows, to System32), after the folder was checked and held."""
    folder = p.unix(D + r"\config")
    link_in_place(folder, p.unix(VICTIM))


def expect_config_swapped(p):
    # The identifier's file is made below the held folder, never behind the link;
    # the folder's name no longer leads there, so it is not kept and is logged (Wine
    # deletes by the name the handle was opened with, which now leads behind the
    # link: under Wine the file stays in the folder renamed away). The
    # payload's config\ files are no longer where their names lead: incomplete.
    s = machine.State()
    s.exit = ExitCode.kPayloadIncomplete
    victim_kept(s, p.rig.build)
    s.file(r"C:\Windows\install.log",
           ("lines", [f"sales identifier not written: {D}\\config\\subSalesID.txt"]))
    s.journal_closed = False
    s.rule("client", product.is_client(D), 0)
    s.fired = [("at", 1, "library-checked")]
    return s


# --- TEMP swapped after it was judged ---------------------------------------------

MY_TEMP = r"C:\MyTemp"
SYSTEM32 = r"C:\windows\system32"


def temp_is_mine(p, ctx):
    p.probe([("mkdir", MY_TEMP), ("setsz", 64, "HKCU", "Environment", "TEMP", MY_TEMP),
             ("setsz", 64, "HKCU", "Environment", "TMP", MY_TEMP)])


def swap_temp(p):
    """The user's TEMP renamed away and replaced by a link to System32, the moment
    the installer judged it (about 16 ms before the copy is made)."""
    folder = p.unix(MY_TEMP)
    link_in_place(folder, p.unix(SYSTEM32))


def expect_temp_swapped(p):
    # The copy is made below the TEMP folder held when it was judged (now renamed
    # away), never in System32; started by its name, which now leads into System32
    # where it is not, it does not run. The install itself goes on.
    s = product.installed(p, p.rig.build, D, client=False)
    # The refused start is told, after the uninstall data step started the log afresh.
    lines = product.install_log(D).decode("gbk").splitlines()
    s.file(r"C:\Windows\install.log", ("lines", lines + [re.compile(
        "not as written, not used: " + re.escape(MY_TEMP) + r"\\Ver[0-9A-F]+\.tmp")]))
    s.rule("startinstall", product.is_reporter(p.facts), 0)
    s.reporter_copies = None
    s.listings[SYSTEM32 + r"\Ver*.tmp"] = []
    s.fired = [("at", 1, "temp-held")]
    return s


TEMP_ARGS = ["/s", "x", D, "0"]
TEMP_ENV = faults(f"at|temp-held|1|handshake:{HANDSHAKE}")

CONFIG_ARGS = ["/s", "x", D, "0"]
CONFIG_ENV = faults(f"at|library-checked|1|handshake:{HANDSHAKE}")

PINNED_ARGS = ["/s", "x", D, "0"]
PINNED_ENV = faults(f"at|link-folder-held|5|handshake:{HANDSHAKE}")

SCENARIOS = [row(f"swapped {what}", point, nth, code, earlier)
             for what, point, nth, code, earlier in MOMENTS] + [
    Scenario("the pinned-taskbar folder swapped for a link after its check: the link file "
             "made in the folder checked", PINNED_ARGS, expect_pinned_swapped,
             setup=[victim_setup], env=PINNED_ENV, installer=FAULTS_INSTALLER,
             action=handshaking(PINNED_ARGS, PINNED_ENV, swap_pinned)),
    Scenario("the pinned-taskbar folder swapped for a link before the old link's delete: "
             "nothing deleted or written behind it", PINNED_ARGS,
             expect_pinned_swapped_before_delete,
             setup=[victim_setup, plant(write_file(VICTIM + "\\" + product.SHORTCUT_NAME + ".lnk",
                                                   ADMIN_LINK))],
             env=PINNED_EARLY_ENV, installer=FAULTS_INSTALLER,
             action=handshaking(PINNED_ARGS, PINNED_EARLY_ENV, swap_pinned)),
    Scenario("the folder above the pinned-taskbar folder swapped for a link before the old "
             "link's delete: nothing deleted or written behind it", PINNED_ARGS,
             expect_pinned_parent_swapped,
             setup=[victim_setup,
                    plant(write_file(VICTIM + "\\TaskBar\\" + product.SHORTCUT_NAME + ".lnk",
                                     ADMIN_LINK))],
             env=PINNED_EARLY_ENV, installer=FAULTS_INSTALLER,
             action=handshaking(PINNED_ARGS, PINNED_EARLY_ENV, swap_pinned_parent)),
    Scenario("a folder of the earlier install swapped for a link while the removal list "
             "deletes its parent: nothing deleted behind it", REMOVAL_ARGS,
             expect_removal_swapped,
             setup=[removal_setup], env=REMOVAL_SWAP_ENV, installer=FAULTS_INSTALLER,
             action=handshaking(REMOVAL_ARGS, REMOVAL_SWAP_ENV, swap_sub)),
    Scenario("the shell folder AppData itself swapped for a link before the old pinned link's "
             "delete: nothing deleted or written behind it", PINNED_ARGS, expect_appdata_swapped,
             setup=[victim_setup,
                    plant(write_file(VICTIM + "\\" + PINNED_BELOW_APPDATA + "\\" +
                                     product.SHORTCUT_NAME + ".lnk", ADMIN_LINK))],
             env=PINNED_EARLY_ENV, installer=FAULTS_INSTALLER,
             action=handshaking(PINNED_ARGS, PINNED_EARLY_ENV, swap_appdata)),
    Scenario("swapped after the registration and the start menu links: taken back",
             ARGS, expect_swapped_after_registration, setup=[plant(("mkdir", D)), victim_setup],
             env=AFTER_REGISTRATION_ENV, installer=FAULTS_INSTALLER,
             action=handshaking(ARGS, AFTER_REGISTRATION_ENV, swap)),
    Scenario("a payload folder swapped for a link after it was made, before its files: none "
             "written behind it", PAYLOAD_FOLDER_ARGS, expect_payload_folder_swapped,
             setup=[victim_setup], env=PAYLOAD_FOLDER_ENV, installer=FAULTS_INSTALLER,
             action=handshaking(PAYLOAD_FOLDER_ARGS, PAYLOAD_FOLDER_ENV, swap_payload_folder)),
    Scenario("TEMP swapped for a link to System32 right after it was judged: no copy made or "
             "run there", TEMP_ARGS, expect_temp_swapped, setup=[temp_is_mine], env=TEMP_ENV,
             installer=FAULTS_INSTALLER, own_files=True,
             action=handshaking(TEMP_ARGS, TEMP_ENV, swap_temp)),
    Scenario("config\\ swapped for a link after its check, before the sales identifier: "
             "nothing behind the link", CONFIG_ARGS, expect_config_swapped,
             setup=[victim_setup], env=CONFIG_ENV, installer=FAULTS_INSTALLER,
             exe="setup+ABC.exe", action=handshaking(CONFIG_ARGS, CONFIG_ENV, swap_config)),
]

if __name__ == "__main__":
    sys.exit(machine.main("the install directory swapped during the install", SCENARIOS))
