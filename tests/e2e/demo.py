#!/usr/bin/python3
"""Runs the installer once in a scratch copy of the template prefix and prints what
it did: target directory, files, commands it ran, registry entries, links.

With --wizard the interactive installer runs instead: on the user's display (when
DISPLAY is set) for the user to click through, or else under Xvfb, where a quick
install is driven by X input and each page is saved as a screenshot."""

import contextlib
import os
import sys
import threading
import time

import machine
import product
import winerig


@contextlib.contextmanager
def step(number, title, logs):
    """A step of scripts/demo: its heading, a line every 10 s while it is quiet, its
    time; on a failure what failed and where its log is."""
    print(f"\n== {number}/6 {title}", flush=True)
    t0 = time.monotonic()
    done = threading.Event()

    def tick():
        while not done.wait(10):
            print(f"   ... {title}, {time.monotonic() - t0:.0f} s", flush=True)
    ticker = threading.Thread(target=tick, daemon=True)
    ticker.start()
    try:
        yield
    except Exception as e:
        done.set()
        ticker.join()
        print(f"== {title} failed after {time.monotonic() - t0:.0f} s: {e}\n"
              f"   the log: {logs}", file=sys.stderr, flush=True)
        raise SystemExit(1) from e
    finally:
        done.set()
        ticker.join()
    print(f"   {title}: {time.monotonic() - t0:.0f} s", flush=True)


def main():
    root = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
    build = os.path.join(root, "build", "x86_64")
    installer = os.path.join(root, "dist", "DVInstall64.exe")
    args = sys.argv[1:] or ["/s"]
    wizard_mode = args[0] == "--wizard"
    on_user_display = bool(os.environ.get("DISPLAY"))
    if wizard_mode:
        args = []
    with winerig.Display():
        with step(4, "Wine prefix (a template is booted once per Wine version, then copied)",
                  os.path.join(build, "e2e", "template", "template.log")):
            rig = winerig.Rig(build, os.path.join(build, "tests", "probe.exe"), "demo")
            p = rig.prefix("demo")
        keep = False
        try:
            what = ("the wizard, without arguments" + ("" if on_user_display else
                    ": a quick install driven by X input") if wizard_mode else " ".join(args))
            with step(5, f"install: DVInstall64.exe {what}   (Wine prefix {p.path})", p.logfile):
                if wizard_mode and on_user_display:
                    print("   the wizard is on your display; the summary follows when it ends",
                          flush=True)
                    rc, seconds = p.wine(installer, args, timeout=3600)
                elif wizard_mode:
                    rc, seconds = drive_quick_install(p, installer, build)
                else:
                    rc, seconds = p.wine(installer, args)
                time.sleep(2)  # the client starts after the installer has ended
            with step(6, "summary: the prefix read back through the probe (Windows APIs)",
                      p.logfile):
                regs = [(view, key) for view in (32, 64)
                        for key in (product.U, product.MAKER, product.RUN)]
                res = p.probe([("values", v, "HKLM", k) for v, k in regs])
                loc = next((r["values"]["InstallLocation"] for (_, k), r in zip(regs, res)
                            if k == product.U and "InstallLocation" in r.get("values", {})),
                           None)
                target = machine.decode_sz(loc["hex"]).rstrip("\0") if loc else None
                links = list(product.links(p.facts, target or "?"))
                extra = p.probe([("tree", target)] if target else []) if target else []
                found = p.probe([("link", l) for l in links])
                programs = installed_programs(p)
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
            for line in registry_lines(regs, res):
                print(line)
            print("installed programs (Wine's own uninstaller --list):")
            for line in programs:
                print(f"  {line}")
            print("links:")
            for l, r in zip(links, found):
                if r["exists"]:
                    print(f"  {l} -> {r.get('target')}")
            start = float(os.environ.get("DV_DEMO_START", "0") or 0)
            took = f"; the demo took {time.time() - start:.0f} s in all" if start else ""
            print(f"\nexit code {rc} ({exit_code_names(rc, not wizard_mode)}){took}")
            print("this was dist/DVInstall64.exe, the 64-bit twin; the shipping 32-bit "
                  "DVInstall.exe runs in the 32-bit lane (./scripts/demo --help says how)")
        except SystemExit:
            keep = True  # the failed step's log is in the prefix
            raise
        finally:
            p.close(keep=keep)


def registry_lines(regs, results):
    """The values the install wrote, key by key in the view that holds them (the
    shipping build writes the 32-bit view); a key found in neither view says so, so
    an empty section can never pass for a registered product."""
    lines = []
    for key in dict.fromkeys(k for _, k in regs):
        found = False
        for (view, k), r in zip(regs, results):
            if k != key or not r.get("exists"):
                continue
            values = {n: v for n, v in r.get("values", {}).items()
                      if key != product.RUN or n == "drovan"}
            found = found or bool(values)
            for name, v in values.items():
                text = machine.decode_sz(v["hex"]).rstrip("\0") if v["type"] == 1 else v["hex"]
                lines.append(f"  [{view}-bit] {key}\\{name} = {text}")
        if not found:
            what = "no Run value drovan" if key == product.RUN else "no such key"
            lines.append(f"  {key}: {what} in either view")
    return lines


# What a silent run's exit code says (docs/deployment.md has every code per run mode).
SILENT_MEANING = {
    machine.ExitCode.kEntryPoint: "kEntryPoint: a complete install",
    machine.ExitCode.kTargetRefused: "kTargetRefused: the target directory was refused, "
                                     "nothing was done",
    machine.ExitCode.kWorkerNotStarted: "kWorkerNotStarted: nothing was installed",
    machine.ExitCode.kPayloadIncomplete: "kPayloadIncomplete: some payload files were not "
                                         "written, C:\\Windows\\install.log names them",
}


def exit_code_names(rc, silent):
    """The names base/exit_code.h gives to an exit code, or what ended the run."""
    if rc is None:
        return "no exit: timed out"
    if silent and rc in SILENT_MEANING:
        return SILENT_MEANING[rc]
    names = [n for n, v in vars(machine.ExitCode).items() if n.startswith("k") and v == rc]
    return " or ".join(names) or "not an exit code of the installer"


def installed_programs(p):
    """Wine's list of installed programs. Under a Chinese locale Wine writes its
    console output in code page 936, which keeps the Chinese names intact."""
    import subprocess
    out = os.path.join(p.path, "uninstaller-list.txt")
    env = dict(p.env, LANG="zh_CN.UTF-8", LC_ALL="zh_CN.UTF-8")
    with open(out, "wb") as f:
        subprocess.run(["wine", "uninstaller", "--list"], env=env, stdout=f,
                       stderr=subprocess.DEVNULL, timeout=120)
    with open(out, "rb") as f:
        text = f.read().decode("gbk", errors="replace")
    return [l for l in text.splitlines() if l.strip()]


def drive_quick_install(p, installer, build):
    """Quick install under Xvfb with a screenshot of every page."""
    import wizard
    shots = os.path.join(build, "demo-screens")
    os.makedirs(shots, exist_ok=True)
    uiprobe = os.path.join(build, "tests", "uiprobe.exe")
    t0 = time.monotonic()
    w = wizard.Wizard(p, installer, uiprobe)
    page = w.page()
    time.sleep(1)
    wizard.screenshot(os.path.join(shots, "1-welcome.png"), page)
    w.click_control(page, wizard.L.WELCOME["quick_install"].id)
    progress = w.wait_for(lambda x: x["title"] == "" and wizard.size(x) == wizard.PAGE_SIZE,
                          "progress page")
    time.sleep(3)
    wizard.screenshot(os.path.join(shots, "2-progress.png"), progress)
    fin = w.wait_for(lambda x: wizard.size(x) == wizard.FINISH_SIZE, "finish window", timeout=60)
    wizard.screenshot(os.path.join(shots, "3-finish.png"), fin)
    rc = w.wait_exit(60)
    print(f"screenshots of the pages: {shots}")
    return rc, time.monotonic() - t0


if __name__ == "__main__":
    main()
