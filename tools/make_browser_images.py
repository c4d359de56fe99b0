#!/usr/bin/env python3
"""Draws the browser screen's images as PNGs: the close button of the navigation
bar and the bookmark button's two states (a filled and an outlined star).

Plain Python (zlib only):
    tools/make_browser_images.py [Quillscope/Resources/Images]
Each image is written at 3x ("<name>@3x.png") with 4x4 supersampling.
"""
import math
import os
import sys

from make_pip_images import write_png as write_rgba_png


def write_png(path, size, pixels):
    """A square RGBA image of size x size pixels."""
    write_rgba_png(path, size, size, pixels)


def render(size, inside, colour):
    """inside(x, y) -> bool for a point in 0..1 coordinates."""
    pixels = bytearray(size * size * 4)
    samples = 4
    for py in range(size):
        for px in range(size):
            hits = 0
            for sy in range(samples):
                for sx in range(samples):
                    if inside((px + (sx + 0.5) / samples) / size, (py + (sy + 0.5) / samples) / size):
                        hits += 1
            alpha = hits / (samples * samples)
            i = (py * size + px) * 4
            pixels[i:i + 4] = bytes([colour[0], colour[1], colour[2], int(round(alpha * 255))])
    return pixels


def segment_distance(x, y, ax, ay, bx, by):
    dx, dy = bx - ax, by - ay
    t = max(0.0, min(1.0, ((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy)))
    return math.hypot(x - (ax + t * dx), y - (ay + t * dy))


def close_mark(x, y):
    width = 0.06
    return (segment_distance(x, y, 0.25, 0.25, 0.75, 0.75) < width or
            segment_distance(x, y, 0.75, 0.25, 0.25, 0.75) < width)


STAR = []
for k in range(10):
    angle = -math.pi / 2 + k * math.pi / 5
    radius = 0.42 if k % 2 == 0 else 0.18
    STAR.append((0.5 + radius * math.cos(angle), 0.52 + radius * math.sin(angle)))


def in_star(x, y):
    inside = False
    j = len(STAR) - 1
    for i in range(len(STAR)):
        xi, yi = STAR[i]
        xj, yj = STAR[j]
        if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
            inside = not inside
        j = i
    return inside


def star_outline(x, y):
    edges = zip(STAR, STAR[1:] + STAR[:1])
    return any(segment_distance(x, y, a[0], a[1], b[0], b[1]) < 0.035 for a, b in edges)


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "Quillscope", "Resources", "Images")
    os.makedirs(folder, exist_ok=True)
    blue = (0x00, 0x75, 0xFF)
    grey = (0xAB, 0xB1, 0xBB)
    size = 84  # 28 points at 3x
    write_png(os.path.join(folder, "bttn_nav_close@3x.png"), size, render(size, close_mark, (0x1C, 0x1C, 0x1E)))
    write_png(os.path.join(folder, "i_favorites_on@3x.png"), size, render(size, in_star, blue))
    write_png(os.path.join(folder, "i_favorites_off@3x.png"), size, render(size, star_outline, grey))


if __name__ == "__main__":
    main()
