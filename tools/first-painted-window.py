#!/usr/bin/python3
"""Waits for a process's first painted top-level window on the X display.

    first-painted-window.py <class> <pid> <start-ns>

Prints the milliseconds from <start-ns> (time.time_ns() when the process was
started) until a window whose WM_CLASS matches <class> (a regular expression,
case-insensitive, against the class or the instance name, as
`xdotool search --class` matches) is viewable, wider than 100 pixels, and the
pixel at its centre is not black (what a window nothing has drawn into yet
shows). Prints "failed: <why>" instead when the process ends first or nothing
shows within 60 s.

It reads the X server directly through libX11, once every 5 ms, so a reading
takes well under a millisecond: spawning xdotool and ImageMagick's import for
every reading took 0.1 to 0.5 s each on a busy machine, and that delay was
added to every launch measured.
"""
import ctypes
import os
import re
import sys
import time

x11 = ctypes.CDLL("libX11.so.6")

Window = ctypes.c_ulong


class XClassHint(ctypes.Structure):
    # Pointers rather than c_char_p, so that the very strings Xlib made are freed.
    _fields_ = [("res_name", ctypes.c_void_p), ("res_class", ctypes.c_void_p)]


class XWindowAttributes(ctypes.Structure):
    _fields_ = [
        ("x", ctypes.c_int), ("y", ctypes.c_int), ("width", ctypes.c_int), ("height", ctypes.c_int),
        ("border_width", ctypes.c_int), ("depth", ctypes.c_int), ("visual", ctypes.c_void_p),
        ("root", Window), ("c_class", ctypes.c_int), ("bit_gravity", ctypes.c_int),
        ("win_gravity", ctypes.c_int), ("backing_store", ctypes.c_int),
        ("backing_planes", ctypes.c_ulong), ("backing_pixel", ctypes.c_ulong),
        ("save_under", ctypes.c_int), ("colormap", ctypes.c_ulong), ("map_installed", ctypes.c_int),
        ("map_state", ctypes.c_int), ("all_event_masks", ctypes.c_long),
        ("your_event_mask", ctypes.c_long), ("do_not_propagate_mask", ctypes.c_long),
        ("override_redirect", ctypes.c_int), ("screen", ctypes.c_void_p),
    ]


IS_VIEWABLE = 2
Z_PIXMAP = 2
ALL_PLANES = ctypes.c_ulong(0xFFFFFFFFFFFFFFFF)

x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
x11.XDefaultRootWindow.restype = Window
x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
x11.XQueryTree.argtypes = [ctypes.c_void_p, Window, ctypes.POINTER(Window), ctypes.POINTER(Window),
                           ctypes.POINTER(ctypes.POINTER(Window)), ctypes.POINTER(ctypes.c_uint)]
x11.XGetClassHint.argtypes = [ctypes.c_void_p, Window, ctypes.POINTER(XClassHint)]
x11.XGetWindowAttributes.argtypes = [ctypes.c_void_p, Window, ctypes.POINTER(XWindowAttributes)]
x11.XGetImage.restype = ctypes.c_void_p
x11.XGetImage.argtypes = [ctypes.c_void_p, Window, ctypes.c_int, ctypes.c_int, ctypes.c_uint, ctypes.c_uint,
                          ctypes.c_ulong, ctypes.c_int]
x11.XGetPixel.restype = ctypes.c_ulong
x11.XGetPixel.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int]
x11.XDestroyImage.argtypes = [ctypes.c_void_p]
x11.XFree.argtypes = [ctypes.c_void_p]
x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]

# A window that goes away between two requests is not an error worth stopping for.
ERROR_HANDLER = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)
ignore_errors = ERROR_HANDLER(lambda display, event: 0)
x11.XSetErrorHandler(ignore_errors)


def windows(display, window):
    yield window
    root, parent = Window(), Window()
    children = ctypes.POINTER(Window)()
    count = ctypes.c_uint()
    if not x11.XQueryTree(display, window, ctypes.byref(root), ctypes.byref(parent), ctypes.byref(children), ctypes.byref(count)):
        return
    found = [children[i] for i in range(count.value)]
    if children:
        x11.XFree(children)
    for child in found:
        yield from windows(display, child)


def matches(display, window, pattern):
    hint = XClassHint()
    if not x11.XGetClassHint(display, window, ctypes.byref(hint)):
        return False
    names = []
    for pointer in (hint.res_name, hint.res_class):
        if pointer:
            names.append(ctypes.string_at(pointer).decode(errors="replace"))
            x11.XFree(pointer)
    return any(pattern.search(name) for name in names)


def painted(display, window):
    attributes = XWindowAttributes()
    if not x11.XGetWindowAttributes(display, window, ctypes.byref(attributes)):
        return False
    if attributes.map_state != IS_VIEWABLE or attributes.width <= 100:
        return False
    image = x11.XGetImage(display, window, attributes.width // 2, attributes.height // 2, 1, 1, ALL_PLANES, Z_PIXMAP)
    if not image:
        return False
    pixel = x11.XGetPixel(image, 0, 0)
    x11.XDestroyImage(image)
    return pixel & 0xFFFFFF != 0


def main():
    pattern = re.compile(sys.argv[1], re.IGNORECASE)
    pid, start = int(sys.argv[2]), int(sys.argv[3])
    display = x11.XOpenDisplay(None)
    if not display:
        print("failed: cannot open the X display")
        return
    root = x11.XDefaultRootWindow(display)
    while time.time_ns() - start < 60_000_000_000:
        try:
            os.kill(pid, 0)
        except ProcessLookupError:
            print("failed: it ended before showing a window")
            return
        for window in windows(display, root):
            if matches(display, window, pattern) and painted(display, window):
                print((time.time_ns() - start) // 1_000_000)
                return
        x11.XSync(display, 0)
        time.sleep(0.005)
    print("failed: no painted window within 60 s")


main()
