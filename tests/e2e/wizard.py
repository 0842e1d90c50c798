"""Driving the interactive installer under Wine and Xvfb with real input.

The installer runs in the background; the windows on the screen are read with
uiprobe.exe (class, title, rectangles, child windows and their texts), the
mouse and keyboard are moved with xdotool (X input events, which Wine turns
into the same messages a user's hand would), and screenshots come from the X
server (ImageMagick's import)."""

import json
import os
import shutil
import subprocess
import time

import winerig


# The wizard's layout: L.WELCOME["quick_install"].rect, .id, L.IMAGES, L.SIZES ...
L = winerig.generated_module("wizard_layout")
# The skin's colours, from the skin table the pictures are drawn with.
ACCENT = L.COLOURS["accent"]
BASE = L.COLOURS["base"]


def centre(place):
    r = place.rect
    return ((r[0] + r[2]) // 2, (r[1] + r[3]) // 2)


def mark(place):
    """The mark of a check box: its left end, half-way down."""
    r = place.rect
    return (r[0] + 6, (r[1] + r[3]) // 2)


# Window-relative points of the wizard's controls.
WELCOME = {
    "quick": centre(L.WELCOME["quick_install"]), "minimise": centre(L.WELCOME["minimise"]),
    "close": centre(L.WELCOME["close"]), "licence_box": mark(L.WELCOME["licence_box"]),
    "protocol": centre(L.WELCOME["protocol"]), "change_path": centre(L.WELCOME["change_path"]),
    "logo": (60, 30), "notice": centre(L.WELCOME["notice"]), "background": (450, 150),
}
CUSTOM = {
    "minimise": centre(L.CUSTOM["minimise"]), "close": centre(L.CUSTOM["close"]),
    "install": centre(L.CUSTOM["install"]), "browse": centre(L.CUSTOM["browse"]),
    "quicklaunch": mark(L.CUSTOM["quicklaunch"]), "autorun": mark(L.CUSTOM["autorun"]),
    "edit": centre(L.CUSTOM["path_edit"]), "back": centre(L.CUSTOM["back"]),
}
DIALOG_TWO = {"continue": centre(L.MESSAGE["continue"]), "quit": centre(L.MESSAGE["quit"])}
DIALOG_ONE = {"continue": centre(L.MESSAGE["ok"])}
QUIT = {"continue": centre(L.QUIT["continue"]), "quit": centre(L.QUIT["quit"])}
PAGE_SIZE = L.SIZES["page"]
DIALOG_SIZE = L.SIZES["dialog"]
FINISH_SIZE = L.SIZES["finish"]

TITLE = "DrovanIntl"

# The Wine debug channel of OutputDebugStringA, where the wizard logs what it could
# not draw; such a line in a scenario's log fails the scenario.
TRACE_CHANNEL = "-all,warn+debugstr"
TRACE_MARK = 'OutputDebugStringA "DVInstall: '


def traced_lines(logfile, offset=0):
    """The wizard's trace lines in a prefix's log, from offset on."""
    with open(logfile, encoding="utf-8", errors="replace") as f:
        f.seek(offset)
        return [line.strip() for line in f if TRACE_MARK in line]


# --- display scale ------------------------------------------------------------------
# The layout is in pixels of a 96-DPI display; a window at another DPI scales a
# length to the nearest pixel (halves away from zero) and a rectangle by its
# origin and its size apart.

def scale(v, dpi):
    q = v * dpi
    return (q + 48) // 96 if q >= 0 else -((-q + 48) // 96)


def scaled_point(point, dpi):
    return (scale(point[0], dpi), scale(point[1], dpi))


def scaled_rect(rect, dpi):
    left, top = scale(rect[0], dpi), scale(rect[1], dpi)
    return (left, top, left + scale(rect[2] - rect[0], dpi), top + scale(rect[3] - rect[1], dpi))


def scaled_size(size_wh, dpi):
    return (scale(size_wh[0], dpi), scale(size_wh[1], dpi))


def set_dpi(prefix, dpi):
    """The prefix's display scale (the system DPI every Wine program reads at its
    start): HKCU\\Control Panel\\Desktop\\LogPixels, imported with regedit."""
    reg = os.path.join(prefix.path, "drive_c", "rig-dpi.reg")
    with open(reg, "wb") as f:
        f.write(winerig.reg_file("Windows Registry Editor Version 5.00\n\n"
                                 "[HKEY_CURRENT_USER\\Control Panel\\Desktop]\n"
                                 f'"LogPixels"=dword:{dpi:08x}\n\n'))
    prefix.host_changed(reg)
    rc, _ = prefix.wine("regedit", ["/S", r"C:\rig-dpi.reg"])
    os.remove(reg)
    if rc != 0:
        raise AssertionError(f"regedit could not set LogPixels to {dpi} (exit code {rc})")


class Timeout(AssertionError):
    pass


class Skip(Exception):
    """The machine can't set up what the scenario needs (said, not hidden)."""


class Wizard:
    def __init__(self, prefix, installer, uiprobe, args=(), env=None, exe_name=None, dpi=96):
        self.p = prefix
        # The prefix's display scale: the sizes the windows are looked for by and
        # the points the helpers below click at are scaled to it.
        self.dpi = dpi
        self.uiprobe = uiprobe
        exe = installer
        if exe_name:
            # The installer copied under another name into the prefix.
            dest = os.path.join(prefix.path, "drive_c", exe_name)
            shutil.copyfile(installer, dest)
            prefix.host_changed(dest)
            exe = dest
        e = dict(prefix.env)
        # The wizard's own trace (base/debug_log.h) reaches the prefix's log.
        e["WINEDEBUG"] = TRACE_CHANNEL
        e.update(env or {})
        self._seq = 0
        exe = winerig.in_prefix(prefix.path, exe)
        self.proc = subprocess.Popen(["wine", exe] + list(args), env=e, stdout=prefix._log,
                                     stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL)

    # --- reading the screen ------------------------------------------------------

    def windows(self):
        # A window that goes away while the reader walks the windows can make a
        # read come back empty; the reader is asked again.
        for attempt in range(3):
            self._seq += 1
            out = os.path.join(self.p.path, "drive_c", f"ui{self._seq}.json")
            r = subprocess.run(["wine", winerig.in_prefix(self.p.path, self.uiprobe),
                                rf"C:\ui{self._seq}.json"], env=self.p.env,
                               stdout=self.p._log, stderr=subprocess.STDOUT, timeout=60)
            try:
                with open(out, encoding="utf-8") as f:
                    return json.load(f)["windows"]
            except (FileNotFoundError, ValueError):
                self.p._log.write(f"\nuiprobe gave no windows (exit code {r.returncode})\n")
                time.sleep(0.3)
            finally:
                if os.path.exists(out):
                    os.remove(out)
        raise AssertionError("the window reader gave no answer three times")

    def wait_for(self, predicate, what, timeout=30):
        deadline = time.monotonic() + timeout
        last = []
        while time.monotonic() < deadline:
            last = self.windows()
            found = [w for w in last if predicate(w)]
            if found:
                return found[0]
            if self.proc.poll() is not None and not any(predicate(w) for w in last):
                raise Timeout(f"installer ended ({self.proc.returncode}) while waiting for {what}")
            time.sleep(0.3)
        raise Timeout(f"no {what} within {timeout} s; windows: "
                      + ", ".join(f"{w['class']}:{w['title']}" for w in last))

    def wait_gone(self, hwnd, what, timeout=30):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if not any(w["hwnd"] == hwnd for w in self.windows()):
                return
            time.sleep(0.3)
        raise Timeout(f"{what} still on the screen after {timeout} s")

    def page(self, timeout=30):
        """The visible 550 x 400 page (welcome or custom: same title), once its fade
        in is over: while the 1 ms fade timers run, Wine hands mouse input to the
        page late, and a click could land after the test has moved on."""
        page = scaled_size(PAGE_SIZE, self.dpi)
        return self.wait_for(lambda w: w["title"] == TITLE and size(w) == page and
                             w.get("alpha", 255) == 255, "wizard page", timeout)

    def custom_page(self, welcome):
        """Change path on the welcome window, then the custom page once it is in."""
        # Focus the window first.
        self.click(welcome, scaled_point(WELCOME["background"], self.dpi), settle=0.1)
        self.click_control(welcome, L.WELCOME["change_path"].id)
        page = self.wait_for(lambda x: x["title"] == TITLE and x.get("alpha", 255) == 255 and any(
            c["class"].lower() == "edit" for c in x["children"]), "custom page")
        time.sleep(0.3)
        return page

    def dialog(self, timeout=30):
        """The visible 300 x 150 message or quit dialog (at 96 DPI)."""
        dialog = scaled_size(DIALOG_SIZE, self.dpi)
        return self.wait_for(lambda w: size(w) == dialog, "%d x %d dialog" % dialog, timeout)

    def no_dialog(self):
        dialog = scaled_size(DIALOG_SIZE, self.dpi)
        return not any(size(w) == dialog for w in self.windows())

    # --- as a screen reader --------------------------------------------------------

    def accessible(self, window, wait=None):
        """The window and its children as a screen reader reads them from another
        process (uiprobe --accessible): each entry as windows() gives it, with "acc"
        holding name, role, state, action, value, description and location. With
        wait=(width, height, seconds) instead of a window: the first window of that
        size, read as soon as it shows."""
        self._seq += 1
        out = os.path.join(self.p.path, "drive_c", f"acc{self._seq}.json")
        which = (["--accessible-wait", rf"C:\acc{self._seq}.json"] + [str(v) for v in wait]
                 if wait else ["--accessible", rf"C:\acc{self._seq}.json", str(window["hwnd"])])
        r = subprocess.run(["wine", winerig.in_prefix(self.p.path, self.uiprobe)] + which,
                           env=self.p.env, stdout=self.p._log, stderr=subprocess.STDOUT,
                           timeout=60 + (wait[2] if wait else 0))
        try:
            with open(out, encoding="utf-8") as f:
                return json.load(f)
        except (FileNotFoundError, ValueError):
            raise AssertionError(f"uiprobe --accessible gave nothing (exit code {r.returncode})")
        finally:
            if os.path.exists(out):
                os.remove(out)

    def activate(self, control, settle=0.6):
        """A screen reader's activation of a control (its accDoDefaultAction, from
        another process); True when the control accepted it."""
        r = subprocess.run(["wine", winerig.in_prefix(self.p.path, self.uiprobe), "--do",
                            str(control["hwnd"])], env=self.p.env, stdout=self.p._log,
                           stderr=subprocess.STDOUT, timeout=60)
        time.sleep(settle)
        return r.returncode == 0

    # --- input --------------------------------------------------------------------

    @staticmethod
    def point_at(window, point, rest=0.15):
        """Moves the cursor to a window point and lets it rest there; the screen point."""
        x, y = window["rect"][0] + point[0], window["rect"][1] + point[1]
        xdotool("mousemove", "--sync", str(x), str(y))
        time.sleep(rest)
        return x, y

    def click(self, window, point, settle=0.6):
        self.point_at(window, point)
        xdotool("click", "1")
        time.sleep(settle)

    def click_control(self, window, control_id, settle=0.6):
        """Clicks the centre of the window's child control with that id."""
        self.click(window, control_point(window, control_id), settle)

    def press_release(self, window, press, release):
        """Presses the left button at one window point and releases it at another."""
        self.point_at(window, press)
        xdotool("mousedown", "1")
        time.sleep(0.2)
        self.point_at(window, release, rest=0.2)
        xdotool("mouseup", "1")
        time.sleep(0.6)

    def double_click(self, window, point, settle=0.6):
        self.point_at(window, point)
        xdotool("click", "--repeat", "2", "--delay", "60", "1")
        time.sleep(settle)

    def answers(self, window, ms=10000):
        """True when the window's thread answers a message within ms milliseconds
        (uiprobe --answers): it runs its messages, it is not stuck in a wait."""
        r = subprocess.run(["wine", winerig.in_prefix(self.p.path, self.uiprobe), "--answers",
                            str(window["hwnd"]), str(ms)], env=self.p.env, stdout=self.p._log,
                           stderr=subprocess.STDOUT, timeout=60 + ms // 1000)
        return r.returncode == 0

    def watch(self, size_wh, seconds):
        """Starts following the window of that size (uiprobe --watch) in the
        background; returns a Watch whose seen() and result() tell what it saw."""
        return Watch(self, size_wh, seconds)

    def drag(self, window, start, delta):
        x, y = self.point_at(window, start)
        xdotool("mousedown", "1")
        time.sleep(0.2)
        for i in range(1, 6):
            xdotool("mousemove", "--sync", str(x + delta[0] * i // 5), str(y + delta[1] * i // 5))
            time.sleep(0.05)
        xdotool("mouseup", "1")
        time.sleep(0.6)

    def key(self, *keys, settle=0.6):
        xdotool("key", *keys)
        time.sleep(settle)

    def type_text(self, text):
        xdotool("type", "--delay", "20", text)
        time.sleep(0.3)

    def set_edit(self, window, text):
        """Replaces the custom page's path text as a user would: click into the
        box, select everything, type the new text. Typing on a loaded machine can
        lose a key, so the text is read back and typed again if it differs."""
        for _ in range(3):
            self.click(window, scaled_point(CUSTOM["edit"], self.dpi), settle=0.3)
            self.key("End", settle=0.1)
            self.key("shift+Home", settle=0.1)
            self.key("BackSpace", settle=0.2)
            self.type_text(text)
            if self.edit_text(window) == text:
                return
        raise AssertionError(f"could not type {text!r} into the path box "
                             f"(it shows {self.edit_text(window)!r})")

    def paste_edit(self, window, text):
        """Replaces the path text as a paste from the clipboard would (the text
        may hold what typing cannot give, such as a tab)."""
        edit = next(c for w in self.windows() if w["hwnd"] == window["hwnd"]
                    for c in w["children"] if c["class"].lower() == "edit")
        self.click(window, scaled_point(CUSTOM["edit"], self.dpi), settle=0.3)
        self.key("End", settle=0.1)
        self.key("shift+Home", settle=0.1)
        subprocess.run(["wine", winerig.in_prefix(self.p.path, self.uiprobe), "--paste",
                        str(edit["hwnd"]), text.encode("utf-16-le").hex()],
                       env=self.p.env, stdout=self.p._log, stderr=subprocess.STDOUT, timeout=60)
        time.sleep(0.3)
        got = self.edit_text(window)
        if got != text:
            raise AssertionError(f"pasted {text!r}, the path box shows {got!r}")

    def edit_text(self, window):
        for w in self.windows():
            if w["hwnd"] == window["hwnd"]:
                for c in w["children"]:
                    if c["class"].lower() == "edit":
                        return c["title"]
        return None

    # --- the end --------------------------------------------------------------------

    def wait_exit(self, timeout=90):
        try:
            return self.proc.wait(timeout)
        except subprocess.TimeoutExpired:
            raise Timeout(f"installer still running after {timeout} s")

    def running(self):
        return self.proc.poll() is None


class Watch:
    """Every change of one window's opacity and rectangle, recorded by uiprobe
    every few milliseconds: fades are too quick for the window reader."""

    def __init__(self, wizard, size_wh, seconds):
        self.w = wizard
        wizard._seq += 1
        self.name = f"watch{wizard._seq}"
        self.out = os.path.join(wizard.p.path, "drive_c", self.name + ".json")
        self.marker = os.path.join(wizard.p.path, "drive_c", self.name + ".seen")
        self.proc = subprocess.Popen(
            ["wine", winerig.in_prefix(wizard.p.path, wizard.uiprobe), "--watch", rf"C:\{self.name}.json", str(size_wh[0]),
             str(size_wh[1]), str(seconds), rf"C:\{self.name}.seen"],
            env=wizard.p.env, stdout=wizard.p._log, stderr=subprocess.STDOUT)

    def seen(self, timeout=0):
        deadline = time.monotonic() + timeout
        while not os.path.exists(self.marker):
            if time.monotonic() >= deadline:
                return False
            time.sleep(0.02)
        return True

    def result(self, timeout=90):
        """The samples: {"t": ms, "alpha": a, "rect": [...]}, a last {"gone": true}."""
        self.proc.wait(timeout)
        with open(self.out, encoding="utf-8") as f:
            return json.load(f)["samples"]


def size(w):
    r = w["rect"]
    return (r[2] - r[0], r[3] - r[1])


def child(window, control_id):
    for c in window["children"]:
        if c["id"] == control_id:
            return c
    return None


def control_point(window, control_id):
    """The centre of the window's child control with that id, window-relative
    (the control where it is now, which may differ from the layout's place)."""
    c = child(window, control_id)
    if c is None:
        raise AssertionError(f"no control {control_id} in {window['class']}:{window['title']}")
    r = c["rect"]
    return ((r[0] + r[2]) // 2 - window["rect"][0], (r[1] + r[3]) // 2 - window["rect"][1])


def dialog_text(window):
    c = child(window, 1001)
    return c["title"] if c else None


def display_env(display):
    """The environment for an X client on `display` (None: this process's own)."""
    return {**os.environ, "DISPLAY": display} if display else None


def xdotool(*args, display=None):
    """X input, the one way the tests drive the mouse and keyboard: xdotool with
    these arguments, on `display` (None: this process's DISPLAY)."""
    subprocess.run(["xdotool"] + [str(a) for a in args], check=True, timeout=30,
                   env=display_env(display), stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL)


def screen_image(display=None):
    """The whole screen of `display` from the X server (ImageMagick's import), as
    an RGB PIL image."""
    import io
    from PIL import Image
    png = subprocess.run(["import", "-window", "root", "png:-"], check=True, timeout=30,
                         capture_output=True, env=display_env(display)).stdout
    return Image.open(io.BytesIO(png)).convert("RGB")


def screenshot(path, window=None, display=None):
    """The whole screen, or the window's rectangle, saved as PNG; returns the PIL image."""
    img = screen_image(display)
    if window:
        img = img.crop(tuple(window["rect"]))
    img.save(path)
    return img


def near(colour, want, tolerance=40):
    return all(abs(a - b) <= tolerance for a, b in zip(colour, want))


# --- scenarios ------------------------------------------------------------------------

class Ctx:
    """What a wizard scenario gets: its prefix, the programs, a screenshot folder."""

    def __init__(self, p, opts, screens):
        self.p = p
        self.opts = opts
        self.installer = os.path.abspath(opts.installer)
        self.build = os.path.abspath(opts.build)
        self.uiprobe = os.path.join(os.path.dirname(os.path.abspath(opts.probe)), "uiprobe.exe")
        self.screens = screens
        self.wizards = []
        self.errors = []
        self.dpi = 96

    def set_dpi(self, dpi):
        """The display scale of the wizards started from now on."""
        set_dpi(self.p, dpi)
        self.dpi = dpi

    def start(self, args=(), env=None, exe_name=None, installer=None):
        # What the scenario made in the prefix from the host side goes to the Wine user.
        self.p.host_changed()
        w = Wizard(self.p, installer or self.installer, self.uiprobe, args, env, exe_name,
                   self.dpi)
        self.wizards.append(w)
        return w

    def expect(self, condition, message):
        if not condition:
            self.errors.append(message)

    def shot(self, name, window=None):
        return screenshot(os.path.join(self.screens, name + ".png"), window)


class _Drive:
    """A wizard scenario as a row of the common runner."""

    def __init__(self, name, fn):
        self.name, self.fn = name, fn


def run(title, scenarios, argv=None):
    """Runs (name, function) scenarios, each on a fresh prefix, through the common
    runner. A function drives the wizard and returns the machine State that must
    hold afterwards (or None) plus the installer's exit code, and may add its own
    errors to ctx.errors."""
    import traceback

    import machine
    import winerig

    def run_one(rig, opts, drive):
        screens = os.path.join(opts.build, "screens" + winerig.lane_suffix(opts.lane))
        os.makedirs(screens, exist_ok=True)
        clock = machine.Phases()
        p = rig.prefix(drive.name)
        clock.split(p.made_in)
        ctx = Ctx(p, opts, screens)
        skipped = None
        started = time.monotonic()
        p._log.flush()
        log_start = os.path.getsize(p.logfile)
        try:
            state, rc = drive.fn(ctx)
            ended = time.monotonic()
            clock.lap("wizard")
            p._log.flush()
            traced = traced_lines(p.logfile, log_start)
            if traced:
                # A picture refused for want of room is refused at every paint.
                ctx.errors.append(f"the wizard logged {len(traced)} lines, the first of them:")
                ctx.errors += [f"  {line}" for line in list(dict.fromkeys(traced))[:8]]
            if state is not None:
                # A state's time limit holds for the whole drive of the wizard.
                ctx.errors += machine.check(p, state, rc, ended - started, False)
                clock.lap("checks")
                ctx.errors += machine.check_journal(p, state, ended)
                clock.lap("late entries")
                ctx.errors += machine.check_fired(p, state)
        except Skip as e:
            skipped = str(e)
        except Exception:
            ctx.errors.append("scenario raised:\n" + traceback.format_exc())
        finally:
            for w in ctx.wizards:
                if w.running():
                    w.proc.kill()
            clock.lap("checks")
            p.close(keep=bool(ctx.errors) or opts.keep)
            clock.lap("close")
        return ctx.errors, "", p.path, skipped, clock

    # Tests that click on the screen must not share it with another test's windows.
    return machine.run_table(title, [_Drive(n, f) for n, f in scenarios], run_one, argv,
                             private_display=True)
