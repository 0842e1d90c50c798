"""A private X display and Wine prefix for tests that show windows.

Xvfb runs on the first free display number from 90 up and is stopped by its
own process id; the prefix is created once (wineboot, CJK font replacements)
and reused, and only its own wineserver is stopped.
"""
import os
import subprocess
import time

# "宋体" goes to the Sharp face of Zen Hei: Wine renders the outline face's
# 12-pixel glyphs monochrome with strokes missing, the Sharp face draws them
# from its bitmap strikes.
FONT_REPLACEMENTS = {
    "微软雅黑": "WenQuanYi Micro Hei",
    "宋体": "WenQuanYi Zen Hei Sharp",
}


class Display:
    def __init__(self, width=1280, height=1024):
        self.number = next(n for n in range(90, 200)
                           if not os.path.exists("/tmp/.X%d-lock" % n)
                           and not os.path.exists("/tmp/.X11-unix/X%d" % n))
        self.name = ":%d" % self.number
        self.proc = subprocess.Popen(
            ["Xvfb", self.name, "-screen", "0", "%dx%dx24" % (width, height), "-nolisten", "tcp",
             "-ardelay", "60000"],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        for _ in range(100):
            if os.path.exists("/tmp/.X11-unix/X%d" % self.number):
                break
            time.sleep(0.05)
        time.sleep(0.2)

    def stop(self):
        if self.proc.poll() is None:
            self.proc.terminate()
            try:
                self.proc.wait(5)
            except subprocess.TimeoutExpired:
                self.proc.kill()


class Prefix:
    def __init__(self, path, display):
        self.path = os.path.abspath(path)
        self.env = dict(os.environ)
        self.env.update({
            "WINEPREFIX": self.path,
            "WINEDEBUG": "-all",
            # no menu entries, and no Mono or Gecko install prompts at wineboot
            "WINEDLLOVERRIDES": "winemenubuilder.exe=d;mscoree=;mshtml=",
            "LANG": "C.UTF-8",
            "DISPLAY": display.name,
        })
        if not os.path.exists(os.path.join(self.path, "system.reg")):
            self._create()

    def _create(self):
        os.makedirs(self.path, exist_ok=True)
        subprocess.run(["wineboot", "-i"], env=self.env, check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        lines = ["Windows Registry Editor Version 5.00", "",
                 "[HKEY_CURRENT_USER\\Software\\Wine\\Fonts\\Replacements]"]
        lines += ['"%s"="%s"' % kv for kv in FONT_REPLACEMENTS.items()]
        reg = os.path.join(self.path, "fonts.reg")
        with open(reg, "wb") as f:
            f.write(b"\xff\xfe" + ("\r\n".join(lines) + "\r\n\r\n").encode("utf-16-le"))
        subprocess.run(["wine", "regedit", "/S", reg], env=self.env, check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.stop()

    def start(self, *args):
        return subprocess.Popen(["wine"] + list(args), env=self.env,
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def stop(self):
        subprocess.run(["wineserver", "-k"], env=self.env,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        subprocess.run(["wineserver", "-w"], env=self.env,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def windows_path(path):
    return "Z:" + os.path.abspath(path).replace("/", "\\")
