"""Scenario driver: an action on a fresh prefix, then the machine state that must
hold, read back through the probe. A scenario is one row of a table:

    Scenario(name, args, expect, setup=[...], env={...}, exe="setup+A1.exe")

expect(prefix) returns a State: required and forbidden files, registry keys and
values, shell links, journal entries of the payload programs, exit code and
time bound. The driver prints every difference and exits non-zero on any.
"""

import difflib
import json
import os
import re
import shutil
import subprocess
import sys
import threading
import time
import traceback

import winerig

# The installer's exit codes by name (generated from base/exit_code.h at build time).
ExitCode = winerig.generated_module("exit_codes").ExitCode

ABSENT = "<absent>"
PRESENT = "<present>"


class State:
    def __init__(self):
        # Most scenarios are a silent run that installed everything.
        self.exit = ExitCode.kEntryPoint
        self.max_seconds = None
        self.files = {}        # path -> bytes | ABSENT | PRESENT | ("size", n) | ("dir",)
                               #   | ("sha256", size, hex digest)
                               #   | ("lines", [text, ...]): a code page 936 text file
                               #     holding each of these lines (among others); a
                               #     compiled pattern stands for a line it matches whole
                               #   | ("lines", [text, ...], [text, ...]): and none of
                               #     the second list's
        self.listings = {}     # glob pattern -> sorted names it must match, no more, no fewer
        self.trees = {}        # dir -> (entries {rel: (size, sha)}, exact)
        self.keys = {}         # (view, root, key) -> bool
        self.values = {}       # (view, root, key) -> {name: ("sz", text) | ABSENT}
        self.exact_keys = set()  # keys whose value names must be exactly the expected ones
        self.links = {}        # path -> dict of expected fields | ABSENT
        self.journal = []      # (label, predicate, count or None for any number)
        self.journal_order = []
        self.journal_closed = True  # entries matching no rule are failures
        self.reporter_copies = None
        self.temp = None       # the TEMP folder of the run, when not the prefix's own
        self.journal_gaps = []  # (label a, label b, min s, max s) between first entries
        self.versions = {}     # path -> {field of the probe's "version" answer: expected}
        # The faults that must have taken effect in a FAULTS_INSTALLER run, each
        # (kind, n, end of the path or the point's name); None: not looked at.
        self.fired = None

    def file(self, path, content):
        self.files[path] = content
        return self

    def value(self, view, root, key, name, text):
        self.values.setdefault((view, root, key), {})[name] = \
            ABSENT if text is ABSENT else ("sz", text)
        return self

    def key(self, view, root, key, exists):
        self.keys[(view, root, key)] = exists
        return self

    def rule(self, label, predicate, count):
        self.journal = [r for r in self.journal if r[0] != label]
        self.journal.append((label, predicate, count))
        return self


class Scenario:
    def __init__(self, name, args, expect, setup=(), env=None, exe=None, timeout=120,
                 allow_timeout=False, cwd=None, own_files=False, action=None, installer=None,
                 start=None):
        self.name, self.args, self.expect = name, list(args), expect
        # start: the path the installer is started by when it is not where exe put it
        # (a link to it, another drive letter, a share), or start(p) to learn it then.
        self.start = start
        # installer: another build of the installer, relative to the build folder
        # (FAULTS_INSTALLER), run in place of the one under test.
        self.installer = installer
        self.setup, self.env, self.exe = list(setup), dict(env or {}), exe
        self.timeout, self.allow_timeout = timeout, allow_timeout
        # cwd: the C: folder the installer starts in; own_files: a prefix of its own
        # files (rows that aim at files the template holds); action(p, ctx, program)
        # replaces the single installer run and returns (exit code, seconds).
        self.cwd, self.own_files, self.action = cwd, own_files, action


# --- the test build whose file calls fail on demand (tests/e2e/fault_injection.cpp) ---

FAULTS_INSTALLER = os.path.join("tests", "DVInstallFaults.exe")
FAULTS_FIRED = r"C:\faults-fired.txt"


def faults(*rules):
    """The environment that tells FAULTS_INSTALLER what to fail: rules
    "KIND|N|ERROR|PATTERN" (the Nth call of a kind on a matching path fails with
    ERROR) or "at|POINT|N|COMMAND" (COMMAND runs at the Nth passing of POINT)."""
    return {"DVINSTALL_FAULTS": ";".join(rules), "DVINSTALL_FAULTS_FIRED": FAULTS_FIRED}


def check_fired(p, state):
    """Each fault the row aimed took effect once, and no other: a fault that met no
    call would let the row pass without testing anything."""
    if state.fired is None:
        return []
    path = p.unix(FAULTS_FIRED)
    lines = []
    if os.path.exists(path):
        with open(path, encoding="utf-8", errors="replace") as f:
            lines = [l.split(" ", 2) for l in f.read().splitlines() if l.strip()]
    errors = []
    left = list(lines)
    for kind, n, end in state.fired:
        hit = next((l for l in left if len(l) == 3 and l[0] == kind and l[1] == str(n)
                    and l[2].replace("/", "\\").lower().endswith(end.lower())), None)
        if hit:
            left.remove(hit)
        else:
            errors.append(f"fault {kind} #{n} on ...{end}: never took effect")
    errors += [f"fault took effect unexpectedly: {' '.join(l)}" for l in left]
    if errors:
        errors.append("faults that took effect: " + ("; ".join(" ".join(l) for l in lines)
                                                     or "none"))
    return errors


HANDSHAKE = r"C:\handshake"


def handshaking(args, env, act):
    """The action of a row whose rule is at|POINT|N|handshake:HANDSHAKE: the
    installer runs while a thread waits for the test build's request, then does
    act(p) on the host side (what Wine does not stop a host program from doing)
    and answers. The act must have happened, or the row proves nothing."""
    def action(p, ctx, program):
        request, done = p.unix(HANDSHAKE + ".request"), p.unix(HANDSHAKE + ".done")
        acted, stop = threading.Event(), threading.Event()

        def wait_and_act():
            while not stop.is_set():
                if os.path.exists(request):
                    act(p)
                    acted.set()
                    with open(done, "w") as f:
                        f.write("done\n")
                    return
                time.sleep(0.002)

        thread = threading.Thread(target=wait_and_act, daemon=True)
        thread.start()
        try:
            rc, seconds = p.wine(program, args, env, timeout=120)
        finally:
            stop.set()
            thread.join()
        if not acted.is_set():
            raise RuntimeError("the host program never acted at the handshake: no race shown")
        return rc, seconds
    return action


# --- setup steps ------------------------------------------------------------------

def plant(*requests):
    """Preconditions written through the probe (files, keys, attributes)."""
    def step(p, ctx):
        for req, res in zip(requests, p.probe(list(requests))):
            if res.get("ok") is False:
                raise RuntimeError(f"precondition failed: {req}")
    step.__name__ = "plant"
    return step


def earlier_install(args, env=None):
    def step(p, ctx):
        rc, _ = p.wine(ctx.installer, args, env)
        if rc != ExitCode.kEntryPoint:
            raise RuntimeError(f"earlier install {args} ended with {rc}")
        ctx.earlier_runs += 1
    return step


def read_only(*paths):
    def step(p, ctx):
        for path in paths:
            p.make_read_only(path)
    return step


def hold_open(path, ms=60000, sharing_delete=False, mapped=False):
    """path held open by another process: without sharing, or sharing deletion
    as an indexer does, or mapped as a running program's library (renamed, never
    deleted while mapped)."""
    op = "hold-mapped" if mapped else "hold-sharing-delete" if sharing_delete else "hold"

    def step(p, ctx):
        ctx.holders.append(p.probe_hold(path, ms, op))
    return step


def write_file(path, data):
    return ("write", path, data.hex())


def without_payload(state, d, *names):
    """Drops payload files from the expected tree (a scenario expects them otherwise)."""
    entries = state.trees[d][0]
    for n in names:
        del entries[next(k for k in entries if k.lower() == n.lower())]
    return state

# --- host-side links (what Wine cannot make itself) ------------------------------

def host(p, winpath):
    return p.unix(winpath)


def host_step(fn):
    """A precondition made on the host side (links Wine cannot make itself)."""
    def step(p, ctx):
        fn(p)
    return step


def symlink(link, target):
    """A host symbolic link, which Wine shows as a link (a directory link with the
    reparse-point attribute)."""
    def make(p):
        path = host(p, link)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        os.symlink(os.path.relpath(host(p, target), os.path.dirname(path)), path)
    return host_step(make)


def hardlink(link, target):
    def make(p):
        path = host(p, link)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        os.link(host(p, target), path)
    return host_step(make)


def share_to(target):
    """The share \\\\server\\share as Wine maps one (dosdevices/unc/server/share),
    here onto a folder of the prefix."""
    def make(p):
        unc = os.path.join(p.path, "dosdevices", "unc", "server")
        os.makedirs(unc, exist_ok=True)
        os.symlink(os.path.relpath(host(p, target), unc), os.path.join(unc, "share"))
    return host_step(make)


def drive_link(letter, target):
    """A drive letter Wine maps onto a folder of the prefix (dosdevices/m:)."""
    def make(p):
        os.symlink(os.path.relpath(host(p, target), os.path.join(p.path, "dosdevices")),
                   os.path.join(p.path, "dosdevices", letter.lower() + ":"))
    return host_step(make)


# --- checking -----------------------------------------------------------------------

def decode_sz(hexdata):
    raw = bytes.fromhex(hexdata)
    return raw.decode("utf-16-le", errors="backslashreplace")


def show_bytes(b):
    try:
        text = b.decode("gbk")
    except UnicodeDecodeError:
        return b.hex()
    return text


def diff_bytes(label, want, got):
    if want == got:
        return []
    out = [f"{label}: content differs ({len(want)} bytes expected, {len(got)} found)"]
    wl = show_bytes(want).splitlines(keepends=True) if b"\n" in want else None
    gl = show_bytes(got).splitlines(keepends=True) if b"\n" in got else None
    if wl is not None and gl is not None:
        for line in difflib.unified_diff(wl, gl, "expected", "found", lineterm="", n=1):
            out.append("    " + repr(line) if line[:1] in "+- " and line[:3] not in ("---", "+++")
                       else "    " + line.rstrip("\n"))
    else:
        n = next((i for i in range(min(len(want), len(got))) if want[i] != got[i]),
                 min(len(want), len(got)))
        out.append(f"    first difference at byte {n}: expected {want[n:n + 24].hex()} "
                   f"found {got[n:n + 24].hex()}")
    return out


def pending_renames(values):
    v = values.get("PendingFileRenameOperations")
    if not v:
        return []
    items = decode_sz(v["hex"]).split("\0")
    pairs, i = [], 0
    while i + 1 < len(items) and items[i]:
        pairs.append((items[i], items[i + 1]))
        i += 2
    return pairs


SESSION_MANAGER = r"SYSTEM\CurrentControlSet\Control\Session Manager"


def check(p, state, rc, seconds, allow_timeout):
    """Probes the prefix and returns the list of differences from state."""
    errors = []
    if rc is None and not allow_timeout:
        errors.append(f"installer did not end within its time limit ({seconds:.0f} s)")
    elif rc is not None and rc != state.exit:
        errors.append(f"exit code: expected {state.exit}, found {rc}")
    if state.max_seconds is not None and seconds > state.max_seconds:
        errors.append(f"run time: expected at most {state.max_seconds} s, took {seconds:.1f} s")

    reqs, handlers = [], []

    def ask(req, handler):
        reqs.append(req)
        handlers.append(handler)

    for d, (entries, exact) in state.trees.items():
        def on_tree(r, d=d, entries=entries, exact=exact):
            if not r["exists"]:
                return [f"directory {d}: missing"]
            found = {k.lower(): (k, v) for k, v in r["files"].items()}
            out = []
            for rel, (size, sha) in entries.items():
                f = found.pop(rel.lower(), None)
                if f is None:
                    out.append(f"file {d}\\{rel}: missing")
                elif f[1]["size"] != size or f[1]["sha256"] != sha:
                    out.append(f"file {d}\\{rel}: {f[1]['size']} bytes sha256 {f[1]['sha256'][:12]}"
                               f"…, expected {size} bytes sha256 {sha[:12]}…")
            if exact:
                out += [f"file {d}\\{k}: not expected" for k, _ in sorted(found.values())]
            return out
        ask(("tree", d), on_tree)

    for path, want in state.files.items():
        if isinstance(want, tuple) and want[0] == "lines":
            def on_lines(r, path=path, want=want[1], unwanted=(want[2:] or [[]])[0]):
                if not r["exists"]:
                    return [f"file {path}: missing"]
                got = bytes.fromhex(r["hex"]).decode("gbk", "replace").splitlines()

                def holds(line):
                    if isinstance(line, re.Pattern):
                        return any(line.fullmatch(g) for g in got)
                    return line in got
                return ([f"file {path}: no line {line!r}; it holds: {got}"
                         for line in want if not holds(line)] +
                        [f"file {path}: holds {line!r}; it holds: {got}"
                         for line in unwanted if holds(line)])
            ask(("hex", path), on_lines)
        elif isinstance(want, bytes):
            ask(("hex", path), lambda r, path=path, want=want:
                [f"file {path}: missing"] if not r["exists"]
                else diff_bytes(f"file {path}", want, bytes.fromhex(r["hex"])))
        else:
            def on_file(r, path=path, want=want):
                if want == ABSENT:
                    return [f"{path}: exists, expected absent"] if r["exists"] else []
                if not r["exists"]:
                    return [f"{path}: missing"]
                if want == ("dir",) and not r["dir"]:
                    return [f"{path}: not a directory"]
                if isinstance(want, tuple) and want[0] == "size" and r.get("size") != want[1]:
                    return [f"{path}: {r.get('size')} bytes, expected {want[1]}"]
                if isinstance(want, tuple) and want[0] == "sha256" and (
                        r.get("size"), r.get("sha256")) != want[1:]:
                    return [f"{path}: {r.get('size')} bytes sha256 {str(r.get('sha256'))[:12]}…, "
                            f"expected {want[1]} bytes sha256 {want[2][:12]}…"]
                return []
            ask(("file", path), on_file)

    for pattern, names in state.listings.items():
        def on_listing(r, pattern=pattern, names=names):
            got = {n.lower() for n in r["names"]}
            want = {n.lower() for n in names}
            return ([f"{pattern}: not expected: {', '.join(sorted(got - want))}"] if got - want
                    else []) + ([f"{pattern}: missing: {', '.join(sorted(want - got))}"]
                                if want - got else [])
        ask(("glob", pattern), on_listing)

    for (view, root, key), exists in state.keys.items():
        ask(("key", view, root, key), lambda r, view=view, root=root, key=key, exists=exists:
            [] if r["exists"] == exists else
            [f"registry {root}\\{key} ({view}-bit view): "
             + ("missing" if exists else "exists, expected absent")])

    for (view, root, key), want in state.values.items():
        def on_values(r, view=view, root=root, key=key, want=want):
            where = f"registry {root}\\{key} ({view}-bit view)"
            got = r.get("values", {}) if r["exists"] else {}
            if not r["exists"] and any(v != ABSENT for v in want.values()):
                return [f"{where}: key missing"]
            out = []
            for name, w in want.items():
                g = got.get(name)
                if w == ABSENT:
                    if g is not None:
                        out.append(f"{where} value {name!r}: exists ({decode_sz(g['hex'])!r}), "
                                   f"expected absent")
                    continue
                text = w[1]
                raw = (text + "\0").encode("utf-16-le")
                if g is None:
                    out.append(f"{where} value {name!r}: missing, expected {text!r}")
                elif g["type"] != 1 or bytes.fromhex(g["hex"]) != raw:
                    out.append(f"{where} value {name!r}: type {g['type']} {g['size']} bytes "
                               f"{decode_sz(g['hex'])!r}, expected REG_SZ {len(raw)} bytes "
                               f"{text!r}")
            if (view, root, key) in state.exact_keys:
                out += [f"{where} value {n!r}: not expected" for n in got if n not in want]
            return out
        ask(("values", view, root, key), on_values)

    for path, want in state.links.items():
        def on_link(r, path=path, want=want):
            if want == ABSENT:
                return [f"link {path}: exists, expected absent"] if r["exists"] else []
            if not r["exists"]:
                return [f"link {path}: missing"]
            if "loadError" in r:
                return [f"link {path}: cannot be loaded (0x{r['loadError']:08x})"]
            return [f"link {path}: {k} is {r.get(k)!r}, expected {v!r}"
                    for k, v in want.items() if r.get(k) != v]
        ask(("link", path), on_link)

    for path, want in state.versions.items():
        ask(("version", path), lambda r, path=path, want=want:
            [f"version resource of {path}: missing"] if not r["exists"] else
            [f"version resource of {path}: {k} is {r.get(k)!r}, expected {v!r}"
             for k, v in want.items() if r.get(k) != v])

    temp = state.temp or p.facts["temp"]
    if state.reporter_copies is not None:
        ask(("glob", temp + r"\Ver*.tmp"), lambda r: [])
        ask(("values", 64, "HKLM", SESSION_MANAGER), lambda r: [])

    results = p.probe(reqs)
    for h, r in zip(handlers, results):
        errors += h(r)

    if state.reporter_copies is not None:
        names = results[-2]["names"]
        pend = pending_renames(results[-1].get("values", {}))
        if len(names) != state.reporter_copies:
            errors.append(f"reporter copies {temp}\\Ver*.tmp: {len(names)} ({', '.join(names)}), "
                          f"expected {state.reporter_copies}")
        for n in names:
            src = f"\\??\\{temp}\\{n}".lower()
            if not any(s.lower() == src and d == "" for s, d in pend):
                errors.append(f"reporter copy {n}: not registered for deletion at restart "
                              f"(pending: {pend})")
    return errors


def journal_seconds(entry):
    t = time.strptime(entry["time"][:19], "%Y-%m-%d %H:%M:%S")
    return time.mktime(t) + int(entry["time"][20:23]) / 1000


def check_journal(p, state, since_exit):
    """Waits for late entries (the client starts after the installer ended), then
    checks the journal against the rules."""
    wanted = [r for r in state.journal if r[2]]
    deadline = since_exit + 10
    while True:
        entries = p.journal()
        counts = {label: sum(1 for e in entries if pred(e)) for label, pred, _ in state.journal}
        if all(counts[l] >= n for l, _, n in wanted) and time.monotonic() >= since_exit + 2.5:
            break
        if time.monotonic() > deadline:
            break
        time.sleep(0.2)
    errors = []
    for label, pred, n in state.journal:
        if n is not None and counts[label] != n:
            errors.append(f"journal: {counts[label]} × {label}, expected {n}")
    if state.journal_closed:
        for e in entries:
            if not any(pred(e) for _, pred, _ in state.journal):
                errors.append(f"journal: unexpected entry {e['path']} | {e['cmd']} | {e['note']}")
    first = {}
    for i, e in enumerate(entries):
        for label, pred, _ in state.journal:
            if pred(e):
                first.setdefault(label, i)
    order = [l for l in state.journal_order if l in first]
    if order != sorted(order, key=lambda l: first[l]):
        errors.append(f"journal: order {sorted(order, key=lambda l: first[l])}, expected {order}")
    for a, b, lo, hi in state.journal_gaps:
        if a in first and b in first:
            gap = journal_seconds(entries[first[b]]) - journal_seconds(entries[first[a]])
            if not lo <= gap <= hi:
                errors.append(f"journal: {gap:.2f} s from {a} to {b}, expected {lo} to {hi} s")
    if errors:
        errors.append("journal entries:")
        errors += [f"    {e['time']} {e['path']} | {e['cmd']} | {e['note']}" for e in entries]
    return errors


class Context:
    def __init__(self, opts):
        self.opts = opts
        self.installer = os.path.abspath(opts.installer)
        self.build = os.path.abspath(opts.build)
        self.earlier_runs = 0
        self.holders = []


def run_scenario(rig, opts, sc):
    ctx = Context(opts)
    clock = Phases()
    p = rig.prefix(sc.name, own_files=sc.own_files)
    clock.split(p.made_in)
    errors = []
    seconds = 0.0
    try:
        for step in sc.setup:
            step(p, ctx)
        p.host_changed()
        program = os.path.join(ctx.build, sc.installer) if sc.installer else ctx.installer
        if sc.exe:
            # The installer under another name, at C:\ + sc.exe.
            source, program = program, "C:\\" + sc.exe
            dst = p.unix(program)
            os.makedirs(os.path.dirname(dst), exist_ok=True)
            try:
                os.link(source, dst)
            except OSError:
                shutil.copy(source, dst)
        if sc.start:
            program = sc.start(p) if callable(sc.start) else sc.start
        clock.lap("setup")
        if sc.action:
            rc, seconds = sc.action(p, ctx, winerig.in_prefix(p.path, program))
        else:
            rc, seconds = p.wine(program, sc.args, sc.env, timeout=sc.timeout, cwd=sc.cwd)
        ended = time.monotonic()
        for h in ctx.holders:
            h.kill()
            h.wait()
        clock.lap("installer")
        state = sc.expect(p)
        errors += check(p, state, rc, seconds, sc.allow_timeout)
        clock.lap("checks")
        errors += check_journal(p, state, ended)
        clock.lap("late entries")
        errors += check_fired(p, state)
    except Exception:
        errors.append("scenario raised:\n" + traceback.format_exc())
    finally:
        for h in ctx.holders:
            h.kill()
        clock.lap("checks")
        p.close(keep=bool(errors) or opts.keep)
        clock.lap("close")
    return errors, seconds, p.path, clock


class Phases:
    """Where a row's time goes: seconds per named phase, each lap added to its
    phase (a row's phases add up to its whole time)."""

    def __init__(self):
        self.seconds = {}
        self._t = time.monotonic()

    def split(self, parts):
        """Ends the lap as the phases `parts` (name -> seconds) took it; the rest of
        the lap goes to the first of them."""
        now = time.monotonic()
        rest = now - self._t - sum(parts.values())
        for i, (k, v) in enumerate(parts.items()):
            self.seconds[k] = self.seconds.get(k, 0.0) + v + (rest if i == 0 else 0.0)
        self._t = now

    def lap(self, phase):
        now = time.monotonic()
        self.seconds[phase] = self.seconds.get(phase, 0.0) + now - self._t
        self._t = now

    def text(self):
        return ", ".join(f"{k} {v:.1f}" for k, v in self.seconds.items())


def write_phases(build, name, rows, wall):
    """The table's phases, added up over its rows, for scripts/test's summary
    (<build>/e2e/phases/<name>.json)."""
    total = {}
    for phases in rows:
        for k, v in phases.items():
            total[k] = total.get(k, 0.0) + v
    folder = os.path.join(build, "e2e", "phases")
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name + ".json"), "w", encoding="utf-8") as f:
        json.dump({"rows": len(rows), "wall": wall, "phases": total}, f)
    return total


def run_table(title, entries, run_one, argv=None, private_display=False):
    """The one runner of every end-to-end table. entries have a .name; run_one(rig,
    opts, entry) runs one on a fresh prefix and returns (errors, detail, prefix
    path, skip reason or None). Prints a line a scenario and every difference;
    returns the exit code of the test file."""
    opts = winerig.parse_common_args(argv)
    name = winerig.work_name(sys.argv[0], opts.lane, opts.shard)
    failed = []
    phases = []
    t0 = time.monotonic()
    with winerig.Display(private=private_display):
        rig = winerig.Rig(opts.build, opts.probe, name, opts.lane)
        chosen = [e for e in entries if not opts.only or opts.only in e.name]
        k, n = opts.shard
        chosen = chosen[k - 1::n]
        part = f", part {k} of {n}" if n > 1 else ""
        print(f"{title}: {len(chosen)} scenarios ({opts.lane}{part})", flush=True)
        for entry in chosen:
            t = time.monotonic()
            errors, detail, path, skipped, clock = run_one(rig, opts, entry)
            phases.append(clock.seconds)
            took = f"{detail}scenario {time.monotonic() - t:.1f} s: {clock.text()}"
            if skipped and not errors:
                print(f"skip {entry.name}: {skipped}", flush=True)
            elif errors:
                failed.append(entry.name)
                print(f"FAIL {entry.name}  ({took}; prefix kept: {path})", flush=True)
                for e in errors:
                    print("     " + e, flush=True)
            else:
                print(f"ok   {entry.name}  ({took})", flush=True)
    wall = time.monotonic() - t0
    total = write_phases(opts.build, name, phases, wall)
    print(f"{title}: {len(chosen) - len(failed)} of {len(chosen)} scenarios passed in "
          f"{wall:.0f} s; by phase: " + ", ".join(f"{k} {v:.0f} s" for k, v in total.items()),
          flush=True)
    if failed:
        print("failed: " + "; ".join(failed), flush=True)
        return 1
    return 0


def killed_by_signal(errors):
    """The installer's Unix process ended by SIGKILL, which the installer never does to
    itself (its crashes end with a Windows exception code)."""
    return any(e.startswith("exit code: expected") and e.endswith("found -9") for e in errors)


def kill_evidence():
    """What the kernel said last about killed processes (the OOM killer names its
    victims), for a row whose installer was killed."""
    try:
        r = subprocess.run(["dmesg", "--ctime"], capture_output=True, text=True, timeout=10)
    except (OSError, subprocess.SubprocessError) as e:
        return [f"dmesg: {e}"]
    lines = [ln for ln in r.stdout.splitlines() if "oom" in ln.lower() or "killed process" in
             ln.lower()]
    return ["kernel: " + ln for ln in lines[-5:]] or ["kernel: no OOM kill logged"]


def main(title, scenarios, argv=None):
    """A table of Scenario rows: one installer run each, then the expected state.
    Nothing is run again: a row whose installer was killed fails, with what the
    kernel said about it."""
    def run_one(rig, opts, sc):
        errors, seconds, path, clock = run_scenario(rig, opts, sc)
        if killed_by_signal(errors):
            errors += kill_evidence()
        return errors, f"installer {seconds:.1f} s, ", path, None, clock
    return run_table(title, scenarios, run_one, argv)
