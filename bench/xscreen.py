"""The X screen as the benchmark sees it, through libX11 (ctypes, no Wine process):
the mapped top-level windows with their rectangles, and the pixels of a rectangle.
Cheap enough to poll every few milliseconds while the installer starts."""

import ctypes
import ctypes.util
import hashlib
import os

_x11 = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")


class _XWindowAttributes(ctypes.Structure):
    _fields_ = [("x", ctypes.c_int), ("y", ctypes.c_int), ("width", ctypes.c_int),
                ("height", ctypes.c_int), ("border_width", ctypes.c_int), ("depth", ctypes.c_int),
                ("visual", ctypes.c_void_p), ("root", ctypes.c_ulong), ("class_", ctypes.c_int),
                ("bit_gravity", ctypes.c_int), ("win_gravity", ctypes.c_int),
                ("backing_store", ctypes.c_int), ("backing_planes", ctypes.c_ulong),
                ("backing_pixel", ctypes.c_ulong), ("save_under", ctypes.c_int),
                ("colormap", ctypes.c_ulong), ("map_installed", ctypes.c_int),
                ("map_state", ctypes.c_int), ("all_event_masks", ctypes.c_long),
                ("your_event_mask", ctypes.c_long), ("do_not_propagate_mask", ctypes.c_long),
                ("override_redirect", ctypes.c_int), ("screen", ctypes.c_void_p)]


class _XImage(ctypes.Structure):
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.POINTER(ctypes.c_char)),
                ("byte_order", ctypes.c_int), ("bitmap_unit", ctypes.c_int),
                ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int),
                ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int),
                ("bits_per_pixel", ctypes.c_int)]


_x11.XOpenDisplay.restype = ctypes.c_void_p
_x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
_x11.XDefaultRootWindow.restype = ctypes.c_ulong
_x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
_x11.XQueryTree.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong),
                            ctypes.POINTER(ctypes.c_ulong),
                            ctypes.POINTER(ctypes.POINTER(ctypes.c_ulong)),
                            ctypes.POINTER(ctypes.c_uint)]
_x11.XGetWindowAttributes.argtypes = [ctypes.c_void_p, ctypes.c_ulong,
                                      ctypes.POINTER(_XWindowAttributes)]
_x11.XGetImage.restype = ctypes.POINTER(_XImage)
_x11.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                           ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
_x11.XDestroyImage = None  # a macro in Xlib; XFree on data and struct instead
_x11.XFree.argtypes = [ctypes.c_void_p]
_x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
_x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
# Windows come and go while the screen is read: an error about one that just went
# away is ignored instead of ending the process (Xlib's default handler exits).
_ERROR_HANDLER = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)(lambda d, e: 0)
_x11.XSetErrorHandler.argtypes = [ctypes.c_void_p]
_x11.XSetErrorHandler(ctypes.cast(_ERROR_HANDLER, ctypes.c_void_p))
_ZPIXMAP = 2
_IS_VIEWABLE = 2
_ALL_PLANES = 0xFFFFFFFF


class Screen:
    def __init__(self, display=None):
        name = (display or os.environ.get("DISPLAY", "")).encode()
        self.dpy = _x11.XOpenDisplay(name)
        if not self.dpy:
            raise RuntimeError(f"cannot open X display {name.decode()!r}")
        self.root = _x11.XDefaultRootWindow(self.dpy)

    def close(self):
        if self.dpy:
            _x11.XCloseDisplay(self.dpy)
            self.dpy = None

    def windows(self):
        """[(X window id, x, y, width, height)] of the viewable children of the root
        window, bottom to top."""
        root, parent = ctypes.c_ulong(), ctypes.c_ulong()
        children = ctypes.POINTER(ctypes.c_ulong)()
        n = ctypes.c_uint()
        if not _x11.XQueryTree(self.dpy, self.root, ctypes.byref(root), ctypes.byref(parent),
                               ctypes.byref(children), ctypes.byref(n)):
            return []
        out = []
        try:
            for i in range(n.value):
                a = _XWindowAttributes()
                if _x11.XGetWindowAttributes(self.dpy, children[i], ctypes.byref(a)) and \
                        a.map_state == _IS_VIEWABLE:
                    out.append((children[i], a.x, a.y, a.width, a.height))
        finally:
            if children:
                _x11.XFree(children)
        return out

    def pixels(self, rect):
        """The raw pixels of rect (x, y, w, h) of the root window: bytes."""
        x, y, w, h = rect
        img = _x11.XGetImage(self.dpy, self.root, x, y, w, h, _ALL_PLANES, _ZPIXMAP)
        if not img:
            return b""
        try:
            size = img.contents.bytes_per_line * img.contents.height
            return ctypes.string_at(img.contents.data, size)
        finally:
            _x11.XFree(img.contents.data)
            _x11.XFree(img)

    def digest(self, rect):
        """(hash of the pixels, number of distinct 32-bit pixel values up to 64)."""
        data = self.pixels(rect)
        seen = set()
        step = max(4, (len(data) // 4 // 4096) * 4)  # about 4096 samples
        for i in range(0, len(data) - 3, step):
            seen.add(data[i:i + 4])
            if len(seen) >= 64:
                break
        return hashlib.blake2b(data, digest_size=16).hexdigest(), len(seen)

