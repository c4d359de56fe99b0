#!/usr/bin/env python3
"""Draws the PiP Tools tile images and the back-button image as PNGs.

Plain Python (zlib only), so the images can be remade anywhere:
    tools/make_pip_images.py [Quillscope/Resources/Images]
Each image is written at 3x ("<name>@3x.png"); shapes are computed per pixel
with 4x4 supersampling for smooth edges.
"""
import math
import os
import struct
import sys
import zlib


def write_png(path, width, height, pixels):
    raw = bytearray()
    for y in range(height):
        raw.append(0)
        raw.extend(pixels[y * width * 4:(y + 1) * width * 4])

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


def render(size, shade):
    """shade(x, y) -> (r, g, b, a) in 0..1 for a point in 0..1 coordinates."""
    pixels = bytearray(size * size * 4)
    samples = 4
    for py in range(size):
        for px in range(size):
            acc = [0.0, 0.0, 0.0, 0.0]
            for sy in range(samples):
                for sx in range(samples):
                    r, g, b, a = shade((px + (sx + 0.5) / samples) / size, (py + (sy + 0.5) / samples) / size)
                    acc[0] += r * a
                    acc[1] += g * a
                    acc[2] += b * a
                    acc[3] += a
            n = samples * samples
            alpha = acc[3] / n
            i = (py * size + px) * 4
            if alpha > 0:
                pixels[i:i + 4] = bytes(round(min(1, c / acc[3]) * 255) for c in acc[:3]) + bytes([round(alpha * 255)])
    return pixels


def rounded_square(x, y, radius=0.22):
    dx = max(abs(x - 0.5) - (0.5 - radius), 0)
    dy = max(abs(y - 0.5) - (0.5 - radius), 0)
    return dx * dx + dy * dy <= radius * radius


def segment_distance(x, y, ax, ay, bx, by):
    vx, vy = bx - ax, by - ay
    t = max(0, min(1, ((x - ax) * vx + (y - ay) * vy) / (vx * vx + vy * vy)))
    return math.hypot(x - ax - t * vx, y - ay - t * vy)


WHITE = (1, 1, 1, 1)
CLEAR = (0, 0, 0, 0)


def tile(background, glyph):
    def shade(x, y):
        if not rounded_square(x, y):
            return CLEAR
        return WHITE if glyph(x, y) else background
    return shade


def timer_glyph(x, y):
    d = math.hypot(x - 0.5, y - 0.55)
    ring = 0.25 <= d <= 0.30
    hand = segment_distance(x, y, 0.5, 0.55, 0.5, 0.38) < 0.03
    crown = segment_distance(x, y, 0.45, 0.2, 0.55, 0.2) < 0.03
    return ring or hand or crown


def watch_glyph(x, y):
    d = math.hypot(x - 0.5, y - 0.5)
    ring = 0.28 <= d <= 0.33
    hour = segment_distance(x, y, 0.5, 0.5, 0.62, 0.5) < 0.03
    minute = segment_distance(x, y, 0.5, 0.5, 0.5, 0.3) < 0.025
    return ring or hour or minute


def photo_glyph(x, y):
    frame = 0.22 <= x <= 0.78 and 0.28 <= y <= 0.72 and not (0.26 <= x <= 0.74 and 0.32 <= y <= 0.68)
    mountain = 0.26 <= x <= 0.74 and y <= 0.68 and y >= 0.68 - (0.3 - abs(x - 0.45) * 1.1)
    sun = math.hypot(x - 0.64, y - 0.42) < 0.05
    return frame or mountain or sun


def coming_soon_glyph(x, y):
    return any(math.hypot(x - cx, y - 0.5) < 0.05 for cx in (0.33, 0.5, 0.67))


def back_chevron(x, y):
    near = min(segment_distance(x, y, 0.62, 0.2, 0.32, 0.5), segment_distance(x, y, 0.32, 0.5, 0.62, 0.8))
    return (0.1, 0.1, 0.1, 1) if near < 0.06 else CLEAR


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "Quillscope", "Resources", "Images")
    os.makedirs(folder, exist_ok=True)
    tiles = {
        "img_PiPtools_Timer": ((0.95, 0.45, 0.25, 1), timer_glyph),
        "img_PiPtools_Watch": ((0.25, 0.55, 0.95, 1), watch_glyph),
        "img_PiPtools_Photo": ((0.3, 0.75, 0.45, 1), photo_glyph),
        "img_PiPtools_ComingSoon": ((0.6, 0.6, 0.65, 1), coming_soon_glyph),
    }
    for name, (background, glyph) in tiles.items():
        size = 64 * 3  # 64 points at 3x
        write_png(os.path.join(folder, name + "@3x.png"), size, size, render(size, tile(background, glyph)))
    size = 24 * 3
    write_png(os.path.join(folder, "bttn_nav_back@3x.png"), size, size, render(size, back_chevron))


if __name__ == "__main__":
    main()
