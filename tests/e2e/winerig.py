"""Wine rig of the end-to-end tests (Python 3 standard library only).

A template prefix is booted once per Wine version and kept in the build tree;
every scenario gets a fresh copy of it made of hard links (cheap), with the
files Wine rewrites in place (the registry hives, the .ini files) copied for
real so that no scenario can change the template. Each copy runs its own
persistent wineserver: the reporter copies that an install registers for
deletion at restart would otherwise vanish when a new server "boots" the prefix
before the probe looks at them.
"""

import fcntl
import json
import os
import pwd
import re
import shutil
import subprocess
import sys
import tempfile
import time

TEMPLATE_REVISION = 5
# Font substitutes for the two Chinese UI fonts, from fonts-wqy-microhei and
# fonts-wqy-zenhei, so that skinned windows draw real glyphs under Wine.
FONT_REPLACEMENTS = {
    "微软雅黑": "WenQuanYi Micro Hei",
    "宋体": "WenQuanYi Zen Hei Sharp",
}
JOURNAL_WIN = r"C:\dv-journal.txt"
# Run as root, the tests run every Wine process as this unprivileged user
# (scripts/deps creates it): an installer fault then cannot write where that
# user may not. tests/e2e/bin holds the wine, wineserver and wineboot that
# switch to it.
WINE_USER = "dvwine"
RIG_BIN = os.path.join(os.path.dirname(os.path.abspath(__file__)), "bin")


def wine_user():
    """(uid, gid) of the user Wine runs as, or None when it runs as the caller."""
    if os.geteuid() != 0:
        return None
    try:
        entry = pwd.getpwnam(WINE_USER)
    except KeyError:
        return None
    return entry.pw_uid, entry.pw_gid


def hand_over(path):
    """Gives what the tests made on the host side under path to the Wine user."""
    ids = wine_user()
    if ids is None or not os.path.lexists(path):
        return
    def own(p):
        st = os.lstat(p)
        if (st.st_uid, st.st_gid) != ids:
            os.lchown(p, *ids)
    own(path)
    if os.path.isdir(path) and not os.path.islink(path):
        for dirpath, dirs, files in os.walk(path):
            for n in dirs:
                own(os.path.join(dirpath, n))
            # The test programs in dvtest are links to the build's files (in_prefix).
            if os.path.basename(dirpath) != "dvtest":
                for n in files:
                    own(os.path.join(dirpath, n))
# Where the installer under test runs: "x86_64" the 64-bit build in a 64-bit prefix;
# the 32-bit build under WoW64 ("wow64": 64-bit Windows) or in a prefix made with
# WINEARCH=win32 ("win32": 32-bit Windows). Both 32-bit lanes run inside
# scripts/lane32's namespace, where Wine's 32-bit side works.
LANES = ("x86_64", "wow64", "win32")


def log(msg):
    print(msg, flush=True)


def generated_module(name):
    """A module the build generates into <build>/generated (wizard_layout from
    controls/skin.table and wizard/layout.table, exit_codes from base/exit_code.h),
    from the build the test runs against: --build on the command line, else
    DV_BUILD, else build/x86_64."""
    import importlib.util
    build = os.environ.get("DV_BUILD")
    for i, arg in enumerate(sys.argv):
        if arg == "--build" and i + 1 < len(sys.argv):
            build = sys.argv[i + 1]
        elif arg.startswith("--build="):
            build = arg.split("=", 1)[1]
    if not build:
        build = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "build",
                             "x86_64")
    path = os.path.join(build, "generated", name + ".py")
    found = importlib.util.spec_from_file_location(name, path)
    module = importlib.util.module_from_spec(found)
    found.loader.exec_module(module)
    return module


def wine_version():
    out = subprocess.run(["wine", "--version"], capture_output=True, text=True, check=True)
    return out.stdout.strip()


def base_env():
    env = dict(os.environ)
    # DV_WINEDEBUG: Wine's debug channels for a look into a failing row (rig.log
    # gets what Wine prints); none by default.
    env.update(WINEDEBUG=os.environ.get("DV_WINEDEBUG", "-all"),
               WINEDLLOVERRIDES="winemenubuilder.exe=d", LANG="C.UTF-8", LC_ALL="C.UTF-8")
    for k in [k for k in env if k.startswith("DVINSTALL_")]:
        del env[k]
    if wine_user():
        env["DV_WINE_USER"] = WINE_USER
    # Every wine, wineserver and wineboot of the rig through bin/wine-as-user: as the
    # Wine user when started as root, and always without the host's address
    # randomization (the wrapper says why).
    env["PATH"] = RIG_BIN + os.pathsep + env.get("PATH", "/usr/bin:/bin")
    return env


def x_lock_pid(n):
    """The process id an X server wrote into display n's lock file, or None."""
    try:
        with open(f"/tmp/.X{n}-lock", encoding="ascii") as f:
            return int(f.read().strip())
    except (OSError, ValueError):
        return None


class Display:
    """An Xvfb of our own when the caller has no DISPLAY, or always with private=True:
    tests that click on the screen must not share it with another test's windows
    (CTest runs test files in parallel). Displays :90 to :119. The one place that
    starts Xvfb: the end-to-end and controls tests, scripts/demo and, through
    `winerig.py display`, scripts/test."""

    def __init__(self, private=False):
        self.proc = None
        self.saved = os.environ.get("DISPLAY")
        self.name = None if private else self.saved

    def __enter__(self):
        return self.start()

    def __exit__(self, *exc):
        self.stop()

    def start(self):
        if self.name:
            return self
        for n in range(90, 120):
            # Two tests starting at the same moment must not both take :n (the second
            # Xvfb fails on the first one's lock, but its socket is there): a rig
            # process holds the number's lock file for as long as it uses the display.
            claim = open(f"/tmp/.dvinstall-display-{n}.lock", "w")
            try:
                fcntl.flock(claim, fcntl.LOCK_EX | fcntl.LOCK_NB)
            except OSError:
                claim.close()
                continue
            if os.path.exists(f"/tmp/.X{n}-lock") or os.path.exists(f"/tmp/.X11-unix/X{n}"):
                claim.close()
                continue
            # No key autorepeat: on a loaded machine a key's release can arrive late
            # enough for the server to repeat the key (a second Enter is a second install).
            proc = subprocess.Popen(["Xvfb", f":{n}", "-screen", "0", "1280x1024x24", "-nolisten",
                                     "tcp", "-ardelay", "60000"],
                                    stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            # Ours once the display's lock names our Xvfb and its socket is there.
            for _ in range(200):
                if proc.poll() is not None or (os.path.exists(f"/tmp/.X11-unix/X{n}") and
                                               x_lock_pid(n) == proc.pid):
                    break
                time.sleep(0.05)
            if proc.poll() is None and x_lock_pid(n) == proc.pid:
                self.proc, self.name, self.claim = proc, f":{n}", claim
                os.environ["DISPLAY"] = self.name
                return self
            if proc.poll() is None:
                proc.kill()
                proc.wait()
            claim.close()
        raise RuntimeError("no free X display in :90-:119 for Xvfb")

    def stop(self):
        if self.proc:
            self.proc.terminate()
            try:
                self.proc.wait(5)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()
            self.claim.close()
            if self.saved:
                os.environ["DISPLAY"] = self.saved
            else:
                os.environ.pop("DISPLAY", None)
            self.proc = None


def reg_file(text):
    """A .reg file as regedit exports it: UTF-16LE with a byte-order mark, CRLF."""
    return ("\ufeff" + text.replace("\n", "\r\n")).encode("utf-16-le")


def lane_suffix(lane):
    return "" if lane == "x86_64" else "-" + lane


def work_name(script, lane, shard=(1, 1)):
    """The folder of a test file's prefixes under <build>/e2e: one per lane, since
    both 32-bit lanes keep theirs in the i686 build tree, and one per part of a
    table run in parts."""
    k, n = shard
    part = f"-part{k}of{n}" if n > 1 else ""
    return os.path.splitext(os.path.basename(script))[0] + lane_suffix(lane) + part


def check_lane(lane):
    """Refuses to run a 32-bit lane where Wine has no 32-bit side (outside the
    namespace of scripts/lane32), instead of failing later in every scenario."""
    if lane != "x86_64" and not os.access("/usr/lib/wine/wine", os.X_OK):
        raise RuntimeError(f"lane {lane}: Wine's 32-bit loader is missing; run the test "
                           f"through scripts/lane32 run {lane}")


class Rig:
    def __init__(self, build_dir, probe_exe, workdir_name, lane="x86_64"):
        check_lane(lane)
        self.lane = lane
        self.build = os.path.abspath(build_dir)
        self.probe_exe = os.path.abspath(probe_exe)
        self.root = os.path.join(self.build, "e2e")
        self.work = os.path.join(self.root, workdir_name)
        os.makedirs(self.root, exist_ok=True)
        if os.path.isdir(self.work):
            kill_servers_under(self.work)
            remove_tree(self.work)
        os.makedirs(self.work)
        self.template, self.facts = self._template()

    # --- the template prefix ---------------------------------------------------

    def _template(self):
        key = re.sub(r"[^A-Za-z0-9.+-]+", "_", wine_version()) + f"-r{TEMPLATE_REVISION}"
        key += lane_suffix(self.lane)
        tdir = os.path.join(self.root, "template", key)
        with open(os.path.join(self.root, "template.lock"), "w") as lock:
            fcntl.flock(lock, fcntl.LOCK_EX)
            if not os.path.exists(os.path.join(tdir, ".complete")):
                self._make_template(tdir)
        with open(os.path.join(tdir, "facts.json"), encoding="utf-8") as f:
            return tdir, json.load(f)

    def _make_template(self, tdir):
        t0 = time.time()
        tmp = tdir + ".tmp"
        if os.path.exists(tmp):
            kill_servers_under(tmp)
            shutil.rmtree(tmp)
        os.makedirs(os.path.dirname(tdir), exist_ok=True)
        env = base_env()
        env["WINEPREFIX"] = tmp
        os.makedirs(tmp)
        hand_over(tmp)
        if self.lane == "win32":
            env["WINEARCH"] = "win32"
        logf = os.path.join(os.path.dirname(tdir), "template.log")
        with open(logf, "w") as out:
            run = lambda cmd: subprocess.run(cmd, env=env, stdout=out, stderr=subprocess.STDOUT,
                                             timeout=300)
            run(["wineboot", "-i"])
            protect_host(tmp)
            hand_over(tmp)
            reg = os.path.join(tmp, "drive_c", "rig-fonts.reg")
            lines = ["Windows Registry Editor Version 5.00", "",
                     r"[HKEY_CURRENT_USER\Software\Wine\Fonts\Replacements]"]
            lines += [f'"{k}"="{v}"' for k, v in FONT_REPLACEMENTS.items()]
            with open(reg, "wb") as f:
                f.write(reg_file("\n".join(lines) + "\n\n"))
            run(["wine", "regedit", "/S", r"C:\rig-fonts.reg"])
            os.remove(reg)
            facts = Prefix.run_probe_in(env, self.probe_exe, tmp, [
                ("folder", 23), ("folder", 25), ("folder", 26), ("env", "TEMP"),
                ("env", "PROGRAMFILES"), ("env", "ProgramFiles(x86)"),
                ("values", 32, "HKCU", r"Software\Wine\Fonts\Replacements")], out)
            facts = {
                "programs": facts[0].get("path"), "desktop": facts[1].get("path"),
                "appdata": facts[2].get("path"), "temp": facts[3].get("value"),
                "programfiles": facts[4].get("value"),
                "programfiles_x86": facts[5].get("value"),
                "fonts": sorted(facts[6].get("values", {})),
            }
            # Windows 7 and later have the quick-launch folder with its pinned-items
            # folder; a fresh Wine prefix has neither, and the links are written into
            # existing folders only.
            ql = facts["appdata"] + r"\Microsoft\Internet Explorer\Quick Launch"
            Prefix.run_probe_in(env, self.probe_exe, tmp,
                                [("mkdir", ql + r"\User Pinned\TaskBar")], out)
            # The server writes the registry back when it exits.
            run(["wineserver", "-w"])
        if sorted(FONT_REPLACEMENTS) != facts["fonts"]:
            raise RuntimeError(f"font replacements not imported: {facts['fonts']} (see {logf})")
        with open(os.path.join(tmp, "facts.json"), "w", encoding="utf-8") as f:
            json.dump(facts, f, ensure_ascii=False, indent=1)
        open(os.path.join(tmp, ".complete"), "w").close()
        if os.path.exists(tdir):
            shutil.rmtree(tdir)
        os.rename(tmp, tdir)
        log(f"rig: template prefix {tdir} made in {time.time() - t0:.1f} s")

    def prefix(self, name, own_files=False):
        return Prefix(self, name, own_files)


def in_prefix(prefix, program):
    """The C: path of a program given by its host path, linked into the prefix: with
    no drive mapping the host's "/", Wine starts a 32-bit program only by a path of
    its own drives. A C: path is returned as it is."""
    if not program.startswith("/"):
        return program
    folder = os.path.join(prefix, "drive_c", "dvtest")
    os.makedirs(folder, exist_ok=True)
    dst = os.path.join(folder, os.path.basename(program))
    # A prefix made from an older template may hold a link to an earlier build of
    # the program: the build's current file replaces it.
    if os.path.exists(dst) and not os.path.samefile(dst, program):
        os.remove(dst)
    if not os.path.exists(dst):
        try:
            os.link(program, dst)
        except OSError:
            shutil.copy(program, dst)
    # The folder is the Wine user's, the linked file stays the caller's: a write
    # to it from the prefix must not reach the build.
    ids = wine_user()
    if ids:
        os.lchown(folder, *ids)
    return "C:\\dvtest\\" + os.path.basename(program)


def protect_host(prefix):
    """What an installer run in the prefix can reach of the host: nothing.
    - No drive maps the host's "/": while one does, Wine takes a path beginning
      with "/" for a host path (an installer fault once wrote its whole payload
      into the host's root); without it such a path stays on C:.
    - The profile folders (Desktop, Documents, Downloads, ...) that Wine links to
      the running user's home folders become real folders inside the prefix."""
    dosdevices = os.path.join(prefix, "dosdevices")
    for entry in os.listdir(dosdevices):
        full = os.path.join(dosdevices, entry)
        if os.path.islink(full) and os.path.realpath(full) == "/":
            os.remove(full)
    users = os.path.join(prefix, "drive_c", "users")
    for user in os.listdir(users):
        home = os.path.join(users, user)
        if not os.path.isdir(home) or os.path.islink(home):
            continue
        for entry in os.listdir(home):
            full = os.path.join(home, entry)
            if os.path.islink(full) and not os.path.realpath(full).startswith(
                    os.path.realpath(prefix) + os.sep):
                os.remove(full)
                os.makedirs(full)


def check_host_protected(prefix):
    """Raises when a drive of the prefix maps the host's "/"."""
    dosdevices = os.path.join(prefix, "dosdevices")
    for entry in os.listdir(dosdevices):
        if os.path.realpath(os.path.join(dosdevices, entry)) == "/":
            raise RuntimeError(f"{prefix}: drive {entry} maps the host's /")


def remove_tree(path):
    """rmtree that also removes what a scenario made immutable."""
    if not os.path.exists(path):
        return
    try:
        shutil.rmtree(path)
    except OSError:
        subprocess.run(["chattr", "-R", "-i", path], stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)
        shutil.rmtree(path, ignore_errors=True)


def stop_server(env, out):
    """Stops the server of env's WINEPREFIX and waits until it has ended (its lock
    is free): -k kills the server itself when it does not end within its grace time,
    and -w then waits for that."""
    subprocess.run(["wineserver", "-k"], env=env, stdout=out, stderr=subprocess.STDOUT)
    subprocess.run(["wineserver", "-w"], env=env, stdout=out, stderr=subprocess.STDOUT,
                   timeout=120)


def kill_servers_under(directory):
    """Stops the wineserver of every prefix directly under directory (a left-over
    of an interrupted run), each by its own prefix, never by process name."""
    if not os.path.isdir(directory):
        return
    for entry in os.listdir(directory):
        p = os.path.join(directory, entry)
        if os.path.isdir(os.path.join(p, "drive_c")):
            env = base_env()
            env["WINEPREFIX"] = p
            stop_server(env, subprocess.DEVNULL)


class Prefix:
    """One scenario's copy of the template, with its own persistent wineserver."""

    def __init__(self, rig, name, own_files=False):
        """own_files: a copy of the template's files instead of hard links to
        them, for scenarios that aim at files the template holds (a write through
        a hard link would reach the template and every later prefix)."""
        self.rig = rig
        self.facts = rig.facts
        self.lane = rig.lane
        safe = re.sub(r"[^A-Za-z0-9_.-]+", "_", name)[:60]
        self.path = os.path.join(rig.work, safe)
        if os.path.exists(self.path):
            kill_servers_under(rig.work)
            remove_tree(self.path)
        t0 = time.monotonic()
        subprocess.run(["cp", "-a" if own_files else "-al", rig.template, self.path], check=True)
        check_host_protected(self.path)
        for dirpath, _, files in os.walk(self.path):
            for f in files:
                if f.endswith((".reg", ".ini", ".json")) or f.startswith("."):
                    full = os.path.join(dirpath, f)
                    if os.path.islink(full):
                        continue
                    tmp = full + ".rigcopy"
                    shutil.copy2(full, tmp)
                    os.replace(tmp, full)
                    hand_over(full)
        self.env = base_env()
        self.env["WINEPREFIX"] = self.path
        self.env["DVINSTALL_JOURNAL"] = JOURNAL_WIN
        # The client is started by the installer and must end on its own.
        self.env["DVINSTALL_DROVAN_LIFETIME_MS"] = "1500"
        self.logfile = os.path.join(self.path, "rig.log")
        self._log = open(self.logfile, "a")
        self._seq = 0
        # Wine finds a prefix's server by the folder's device and inode; whatever
        # answers for the new folder's key is stopped first. (Measured on Wine 8: a
        # running server keeps its folder open, so its inode is not given out again
        # while it runs; this costs nothing and keeps the start of a row alone.)
        t1 = time.monotonic()
        stop_server(self.env, self._log)
        subprocess.run(["wineserver", "-p"], env=self.env, stdout=self._log,
                       stderr=subprocess.STDOUT, check=True)
        # Where the prefix's own time went, for the row's phases.
        self.made_in = {"prefix copy": t1 - t0, "server start": time.monotonic() - t1}

    def host_changed(self, path=None):
        """Call after making files in the prefix from the host side."""
        hand_over(path or self.path)

    def close(self, keep=False):
        # The folder goes only once its server has ended (see __init__).
        stop_server(self.env, self._log)
        self._log.close()
        if not keep:
            remove_tree(self.path)

    def unix(self, winpath):
        """The host path of a C: path, resolved case-insensitively like Wine does."""
        m = re.match(r"^[Cc]:[\\/]?(.*)$", winpath)
        if not m:
            raise ValueError(winpath)
        cur = os.path.join(self.path, "drive_c")
        for part in [p for p in re.split(r"[\\/]", m.group(1)) if p]:
            nxt = os.path.join(cur, part)
            if not os.path.exists(nxt) and os.path.isdir(cur):
                for e in os.listdir(cur):
                    if e.lower() == part.lower():
                        nxt = os.path.join(cur, e)
                        break
            cur = nxt
        return cur

    def make_read_only(self, winpath):
        """Sets the read-only attribute, and makes the host file immutable too: Wine
        run as root enforces the attribute for deletion but not for writing, which
        Windows refuses with ERROR_ACCESS_DENIED (5)."""
        r = self.probe([("readonly", winpath)])[0]
        if not r.get("ok"):
            raise RuntimeError(f"could not make {winpath} read-only")
        if os.geteuid() == 0:
            subprocess.run(["chattr", "+i", self.unix(winpath)], check=True)

    # --- running programs --------------------------------------------------------

    def wine(self, program, args, env=None, timeout=120, cwd=None):
        """Runs program under Wine; returns (exit code or None on timeout, seconds).
        cwd: a C: folder to start it in."""
        e = dict(self.env)
        e.update(env or {})
        self._log.write(f"\n$ wine {program} {' '.join(map(str, args))}\n")
        self._log.flush()
        t0 = time.monotonic()
        program = in_prefix(self.path, program)
        proc = subprocess.Popen(["wine", program] + list(args), env=e, stdout=self._log,
                                stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL,
                                cwd=self.unix(cwd) if cwd else None)
        try:
            rc = proc.wait(timeout)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait()
            rc = None
        self._log.write(f"$ ended with {rc} after {time.monotonic() - t0:.1f} s\n")
        self._log.flush()
        return rc, time.monotonic() - t0

    @staticmethod
    def _request_text(requests):
        lines = []
        for r in requests:
            fields = [str(x) for x in r]
            for f in fields:
                if "\t" in f or "\n" in f:
                    raise ValueError(f"probe field with tab or newline: {f!r}")
            lines.append("\t".join(fields))
        return "\n".join(lines) + "\n"

    @staticmethod
    def run_probe_in(env, probe_exe, prefix_path, requests, out):
        work = tempfile.mkdtemp(prefix="probe", dir=os.path.join(prefix_path, "drive_c"))
        name = os.path.basename(work)
        with open(os.path.join(work, "req.txt"), "w", encoding="utf-8") as f:
            f.write(Prefix._request_text(requests))
        hand_over(work)
        rc = subprocess.run(["wine", in_prefix(prefix_path, probe_exe), rf"C:\{name}\req.txt",
                             rf"C:\{name}\out.json"],
                            env=env, stdout=out, stderr=subprocess.STDOUT, timeout=300).returncode
        if not os.path.exists(os.path.join(work, "out.json")):
            out.write(f"probe ended with {rc} and wrote no answer\n")
            raise RuntimeError(f"the probe ended with {rc} and wrote no answer")
        with open(os.path.join(work, "out.json"), encoding="utf-8") as f:
            result = json.load(f)
        shutil.rmtree(work)
        return result

    def probe(self, requests):
        """Runs the probe on a list of requests (tuples); returns its results."""
        if not requests:
            return []
        self._log.write(f"\n$ probe ({len(requests)} requests)\n")
        self._log.flush()
        res = Prefix.run_probe_in(self.env, self.rig.probe_exe, self.path, requests, self._log)
        if len(res) != len(requests):
            raise RuntimeError(f"probe answered {len(res)} of {len(requests)} requests")
        for req, r in zip(requests, res):
            if "error" in r:
                raise RuntimeError(f"probe request {req}: {r['error']}")
        return res

    def probe_hold(self, path, ms, op="hold"):
        """Keeps path open without sharing for ms milliseconds, in the background;
        returns once the file is held."""
        self._seq += 1
        work = os.path.join(self.path, "drive_c", f"hold{self._seq}")
        os.makedirs(work)
        with open(os.path.join(work, "req.txt"), "w", encoding="utf-8") as f:
            f.write(self._request_text([(op, path, ms)]))
        hand_over(work)
        out = os.path.join(work, "out.json")
        proc = subprocess.Popen(["wine", in_prefix(self.path, self.rig.probe_exe),
                                 rf"C:\hold{self._seq}\req.txt",
                                 rf"C:\hold{self._seq}\out.json"], env=self.env,
                                stdout=self._log, stderr=subprocess.STDOUT)
        for _ in range(600):
            if os.path.exists(out):
                break
            time.sleep(0.05)
        with open(out, encoding="utf-8") as f:
            res = json.load(f)[0]
        if not res.get("ok"):
            raise RuntimeError(f"could not hold {path}")
        return proc

    # --- the payload programs' journal ---------------------------------------------

    def journal(self):
        p = self.unix(JOURNAL_WIN)
        if not os.path.exists(p):
            return []
        entries = []
        with open(p, encoding="utf-8", errors="replace") as f:
            for line in f.read().splitlines():
                parts = line.split("\t")
                if len(parts) < 3:
                    continue
                entries.append({"time": parts[0], "path": parts[1], "cmd": parts[2],
                                "note": parts[3] if len(parts) > 3 else ""})
        return entries


def shard(text):
    """"K/N" -> (K, N), 1 <= K <= N."""
    import argparse
    try:
        k, n = (int(x) for x in text.split("/"))
    except ValueError:
        raise argparse.ArgumentTypeError(f"{text!r} is not K/N")
    if not 1 <= k <= n:
        raise argparse.ArgumentTypeError(f"{text!r}: K must be from 1 to N")
    return k, n


def parse_common_args(argv=None):
    import argparse
    ap = argparse.ArgumentParser()
    ap.add_argument("--installer", required=True)
    ap.add_argument("--probe", required=True)
    ap.add_argument("--build", required=True)
    ap.add_argument("--only", help="run only scenarios whose name contains this text")
    ap.add_argument("--keep", action="store_true", help="keep every prefix")
    ap.add_argument("--lane", choices=LANES, default="x86_64",
                    help="where the installer runs (32-bit lanes through scripts/lane32 run)")
    ap.add_argument("--shard", type=shard, default=(1, 1), metavar="K/N",
                    help="run only the K-th of N interleaved parts of the table (rows K, K+N, "
                         "...), in a work folder of its own")
    opts = ap.parse_args(argv)
    want = 0x8664 if opts.lane == "x86_64" else 0x14C
    if pe_machine(opts.installer) != want:
        ap.error(f"{opts.installer} is not a {'64' if want == 0x8664 else '32'}-bit Windows "
                 f"program, which the lane {opts.lane} runs")
    return opts


def pe_machine(path):
    """The machine field of a PE file's header (0x14C i386, 0x8664 x86-64), or None."""
    import struct
    try:
        with open(path, "rb") as f:
            head = f.read(4096)
        pe = struct.unpack_from("<I", head, 0x3C)[0]
        if head[pe:pe + 4] != b"PE\0\0":
            return None
        return struct.unpack_from("<H", head, pe + 4)[0]
    except (OSError, struct.error):
        return None


def main(argv):
    """winerig.py display CMD...: runs CMD with an X display, an Xvfb of the rig's own
    when there is no DISPLAY (scripts/test runs its tests so); returns CMD's exit code."""
    if len(argv) < 2 or argv[0] != "display":
        return "usage: winerig.py display CMD... (winerig is otherwise a module of the tests)"
    with Display():
        try:
            return subprocess.run(argv[1:]).returncode
        except KeyboardInterrupt:
            return 130


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
