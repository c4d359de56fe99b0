#!/usr/bin/env python3
"""Draws the app icon (the desktop window's and the .desktop file's) as PNGs.

    tools/make_app_icon.py [Quillscope/Resources/icons]
writes hicolor/<n>x<n>/apps/org.quillscope.Quillscope.png for n in 48, 128, 256:
a blue rounded square holding a browser window, with a small picture-in-picture
window over its lower right corner. Plain Python, with the drawing helpers of
make_pip_images.py.
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from make_pip_images import render, rounded_square, write_png  # noqa: E402

APP_ID = "org.quillscope.Quillscope"
SIZES = (48, 128, 256)

TOP = (0.20, 0.52, 0.98)
BOTTOM = (0.08, 0.30, 0.78)
WHITE = (1, 1, 1, 1)
PAGE = (0.93, 0.96, 1.0, 1)
BAR = (0.80, 0.87, 0.97, 1)
PIP = (0.98, 0.62, 0.16, 1)
PLAY = (1, 1, 1, 1)
CLEAR = (0, 0, 0, 0)


def inside(x, y, left, top, right, bottom, radius):
    if not (left <= x <= right and top <= y <= bottom):
        return False
    cx = min(max(x, left + radius), right - radius)
    cy = min(max(y, top + radius), bottom - radius)
    return (x - cx) ** 2 + (y - cy) ** 2 <= radius * radius


def shade(x, y):
    if not rounded_square(x, y):
        return CLEAR
    # The picture-in-picture window, with a white border and a play triangle.
    if inside(x, y, 0.50, 0.52, 0.88, 0.82, 0.05):
        if not inside(x, y, 0.525, 0.545, 0.855, 0.795, 0.035):
            return WHITE
        px, py = (x - 0.64) / 0.10, (y - 0.67) / 0.10
        if 0 <= px <= 1 and abs(py) <= 0.6 * (1 - px):
            return PLAY
        return PIP
    # The browser window: an address bar over a page.
    if inside(x, y, 0.14, 0.18, 0.80, 0.74, 0.05):
        if y < 0.30:
            return BAR if inside(x, y, 0.22, 0.215, 0.72, 0.265, 0.025) else WHITE
        return PAGE
    t = y
    return tuple(a + (b - a) * t for a, b in zip(TOP, BOTTOM)) + (1,)


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "Quillscope", "Resources", "icons")
    for size in SIZES:
        folder = os.path.join(root, "hicolor", "%dx%d" % (size, size), "apps")
        os.makedirs(folder, exist_ok=True)
        write_png(os.path.join(folder, APP_ID + ".png"), size, size, render(size, shade))


if __name__ == "__main__":
    main()
