#!/usr/bin/env python3
"""Draws the tab bar's icons, the favourites hint star, the favourite
tile's placeholder and the code-built screens' back chevron as PNGs.

Plain Python (zlib only), with the drawing helpers of make_browser_images.py:
    tools/make_shell_images.py [Quillscope/Resources/Images]
Each image is written at 3x ("<name>@3x.png"). Tab icons come in two states:
"_off" in the bar's unselected grey, "_on" in its selection blue; the bar
shows them in these colours as they are (never tinted). "icoBack" is the
back button of the code-built base controller, drawn in the navigation
bar's dark tint; it too shows in its own colour.
"""
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from make_browser_images import in_star, render, segment_distance, write_png  # noqa: E402

BLUE = (0x00, 0x75, 0xFF)
GREY = (0xAB, 0xB1, 0xBB)
DARK = (0x1C, 0x1C, 0x1E)


def rounded_rect(x, y, left, top, right, bottom, radius):
    cx = min(max(x, left + radius), right - radius)
    cy = min(max(y, top + radius), bottom - radius)
    return left <= x <= right and top <= y <= bottom and math.hypot(x - cx, y - cy) <= radius


def rounded_frame(x, y, left, top, right, bottom, radius, width):
    return (rounded_rect(x, y, left, top, right, bottom, radius)
            and not rounded_rect(x, y, left + width, top + width, right - width, bottom - width, max(radius - width, 0.001)))


def pip(x, y):
    """A screen with a small floating window in its corner."""
    return (rounded_frame(x, y, 0.08, 0.2, 0.92, 0.8, 0.08, 0.07)
            or rounded_rect(x, y, 0.5, 0.5, 0.8, 0.7, 0.03))


def pip_tools(x, y):
    """Four tiles."""
    return any(rounded_rect(x, y, left, top, left + 0.36, top + 0.36, 0.07)
               for left in (0.1, 0.54) for top in (0.1, 0.54))


def settings(x, y):
    """A gear: a ring with eight teeth."""
    dx, dy = x - 0.5, y - 0.5
    r = math.hypot(dx, dy)
    angle = math.atan2(dy, dx)
    tooth = math.cos(angle * 8) > 0.35
    outer = 0.42 if tooth else 0.33
    return 0.13 <= r <= outer


def globe(x, y):
    dx, dy = x - 0.5, y - 0.5
    r = math.hypot(dx, dy)
    width = 0.025
    ring = abs(r - 0.22) < width
    meridian = abs(math.hypot(dx / 0.45, dy) - 0.22) < width and r < 0.22
    lines = r < 0.22 and (abs(dy) < width or abs(dx) < width)
    return ring or meridian or lines


def placeholder(size):
    """A light tile with a grey globe."""
    tile = render(size, lambda x, y: rounded_rect(x, y, 0, 0, 1, 1, 0.18), (0xEE, 0xF0, 0xF3))
    mark = render(size, globe, GREY)
    for i in range(0, len(tile), 4):
        a = mark[i + 3] / 255
        for c in range(3):
            tile[i + c] = int(round(mark[i + c] * a + tile[i + c] * (1 - a)))
    return tile


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "Quillscope", "Resources", "Images")
    os.makedirs(folder, exist_ok=True)
    tab = 90  # 30 points at 3x
    for name, shape in (("i_PIP", pip), ("i_PIPtools", pip_tools), ("i_settings", settings)):
        write_png(os.path.join(folder, name + "_off@3x.png"), tab, render(tab, shape, GREY))
        write_png(os.path.join(folder, name + "_on@3x.png"), tab, render(tab, shape, BLUE))
    write_png(os.path.join(folder, "i_favorites@3x.png"), 48, render(48, in_star, BLUE))  # 16 points, inline in text
    write_png(os.path.join(folder, "img_fav_placeholder@3x.png"), 180, placeholder(180))  # 60 points
    write_png(os.path.join(folder, "i_chevron@3x.png"), 42,
              render(42, lambda x, y: segment_distance(x, y, 0.38, 0.22, 0.65, 0.5) < 0.06
                     or segment_distance(x, y, 0.65, 0.5, 0.38, 0.78) < 0.06, GREY))
    back = 72  # 24 points at 3x: a chevron pointing left
    write_png(os.path.join(folder, "icoBack@3x.png"), back,
              render(back, lambda x, y: segment_distance(x, y, 0.62, 0.2, 0.34, 0.5) < 0.065
                     or segment_distance(x, y, 0.34, 0.5, 0.62, 0.8) < 0.065, DARK))


if __name__ == "__main__":
    main()
