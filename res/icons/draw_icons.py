#!/usr/bin/env python3
"""Draws the request tool's icon, a request sheet with a key, as two 16-colour
images (32x32 and 16x16, the window icon), written as 4-bit palette PNG files, and
as the larger images the desktop asks for (48, 64, 128 and 256 pixels), written as
RGBA PNG files. The large images are drawn at their own size from the outline of
the 32-pixel design, with edges smoothed by sampling each pixel on a grid, so each
stays sharp instead of being an enlarged small image.

Run from anywhere: python3 draw_icons.py [output folder]; the folder defaults to
the one holding this script. Only the standard library is used."""

import os
import struct
import sys
import zlib

# The 16 colours of the classic palette; index 13 is the transparent background.
PALETTE = [
    (0x00, 0x00, 0x00), (0x80, 0x00, 0x00), (0x00, 0x80, 0x00), (0x80, 0x80, 0x00),
    (0x00, 0x00, 0x80), (0x80, 0x00, 0x80), (0x00, 0x80, 0x80), (0xC0, 0xC0, 0xC0),
    (0x80, 0x80, 0x80), (0xFF, 0x00, 0x00), (0x00, 0xFF, 0x00), (0xFF, 0xFF, 0x00),
    (0x00, 0x00, 0xFF), (0xFF, 0x00, 0xFF), (0x00, 0xFF, 0xFF), (0xFF, 0xFF, 0xFF),
]
BLACK, OLIVE, NAVY, SILVER, GREY, YELLOW, BLUE, CLEAR, WHITE = 0, 3, 4, 7, 8, 11, 12, 13, 15


class Canvas:
    def __init__(self, size):
        self.size = size
        self.px = [[CLEAR] * size for _ in range(size)]

    def dot(self, x, y, c):
        if 0 <= x < self.size and 0 <= y < self.size:
            self.px[y][x] = c

    def rect(self, x0, y0, x1, y1, c):
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                self.dot(x, y, c)

    def hline(self, x0, x1, y, c):
        self.rect(x0, y, x1, y, c)

    def vline(self, x, y0, y1, c):
        self.rect(x, y0, x, y1, c)

    def ring(self, cx, cy, outer, inner, c):
        for y in range(self.size):
            for x in range(self.size):
                d = (x - cx) ** 2 + (y - cy) ** 2
                if inner ** 2 <= d <= outer ** 2:
                    self.dot(x, y, c)

    def disc(self, cx, cy, r, c):
        self.ring(cx, cy, r, -1, c)


def sheet(cv, x0, y0, x1, y1, fold, lines):
    """A white sheet with a folded top right corner and ruled text lines."""
    cv.rect(x0, y0, x1, y1, WHITE)
    for i in range(fold):
        cv.hline(x1 - fold + 1 + i, x1, y0 + i, CLEAR)
    cv.hline(x0, x1 - fold, y0, BLACK)
    cv.hline(x0, x1, y1, BLACK)
    cv.vline(x0, y0, y1, BLACK)
    cv.vline(x1, y0 + fold, y1, BLACK)
    for i in range(fold + 1):
        cv.dot(x1 - fold + i, y0 + i, BLACK)
    cv.vline(x1 - fold, y0, y0 + fold, GREY)
    cv.hline(x1 - fold, x1, y0 + fold, GREY)
    for y, xa, xb in lines:
        cv.hline(xa, xb, y, NAVY)


def icon32():
    cv = Canvas(32)
    sheet(cv, 7, 1, 26, 30, 6, [(8, 10, 18), (11, 10, 22), (14, 10, 22), (17, 10, 20)])
    # The key: a bow at the lower left, the shaft to the right, two bits hanging down.
    cv.disc(9, 23, 6, BLACK)
    cv.disc(9, 23, 5, YELLOW)
    cv.disc(9, 23, 2, BLACK)
    cv.disc(9, 23, 1, CLEAR)
    cv.rect(14, 21, 30, 25, BLACK)
    cv.rect(15, 22, 29, 24, YELLOW)
    cv.rect(22, 25, 25, 29, BLACK)
    cv.rect(23, 25, 24, 28, YELLOW)
    cv.rect(27, 25, 30, 28, BLACK)
    cv.rect(28, 25, 29, 27, YELLOW)
    cv.hline(15, 29, 22, WHITE)
    cv.dot(6, 20, WHITE)
    cv.dot(7, 19, WHITE)
    cv.hline(15, 29, 24, OLIVE)
    return cv


def icon16():
    cv = Canvas(16)
    sheet(cv, 3, 0, 13, 15, 3, [(4, 5, 9), (6, 5, 11), (8, 5, 10)])
    cv.disc(4, 11, 3, BLACK)
    cv.disc(4, 11, 2, YELLOW)
    cv.dot(4, 11, BLACK)
    cv.rect(7, 10, 15, 12, BLACK)
    cv.rect(7, 11, 14, 11, YELLOW)
    cv.rect(11, 12, 13, 14, BLACK)
    cv.dot(12, 12, YELLOW)
    cv.dot(12, 13, YELLOW)
    return cv


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def write_png(cv, path):
    rows = b""
    for row in cv.px:
        packed = bytes((row[i] << 4) | row[i + 1] for i in range(0, len(row), 2))
        rows += b"\x00" + packed
    ihdr = struct.pack(">IIBBBBB", cv.size, cv.size, 4, 3, 0, 0, 0)  # 4-bit palette image
    plte = b"".join(bytes(c) for c in PALETTE)
    trns = bytes(0 if i == CLEAR else 255 for i in range(len(PALETTE)))
    data = (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr) + chunk(b"PLTE", plte) + chunk(b"tRNS", trns) +
            chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b""))
    with open(path, "wb") as f:
        f.write(data)


# The larger images: the 32-pixel design as shapes on a 32-unit grid (a pixel of the
# 32-pixel image is one unit square), drawn at the target size. Outlines keep a
# width in pixels that suits the size rather than growing with it.
LARGE_SIZES = (48, 64, 128, 256)
SAMPLES = 4  # per pixel and axis


def rgba(index):
    return PALETTE[index] + (255,)


class Shapes:
    """Shapes in paint order; each is a test of a point in units and its colour."""

    def __init__(self):
        self.items = []

    def rect(self, x0, y0, x1, y1, colour, grow=0.0):
        self.items.append((lambda x, y: x0 - grow <= x < x1 + grow and y0 - grow <= y < y1 + grow, colour))

    def disc(self, cx, cy, r, colour):
        self.items.append((lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 < r * r, colour))

    def polygon(self, points, colour):
        def inside(x, y):
            hit = False
            for (xa, ya), (xb, yb) in zip(points, points[1:] + points[:1]):
                if (ya > y) != (yb > y) and x < xa + (y - ya) * (xb - xa) / (yb - ya):
                    hit = not hit
            return hit
        self.items.append((inside, colour))

    def colour_at(self, x, y):
        found = None
        for inside, colour in self.items:
            if inside(x, y):
                found = colour
        return found


def large_design(size):
    line = max(1, round(size / 40)) * 32 / size  # outline width in units
    sh = Shapes()
    # The sheet: x 7..27, y 1..31, its top right corner folded down by 6 units.
    x0, y0, x1, y1, fold = 7, 1, 27, 31, 6
    outline = [(x0, y0), (x1 - fold, y0), (x1, y0 + fold), (x1, y1), (x0, y1)]
    sh.polygon(outline, rgba(BLACK))
    sh.polygon([(x0 + line, y0 + line), (x1 - fold - line * 0.41, y0 + line), (x1 - line, y0 + fold + line * 0.41),
                (x1 - line, y1 - line), (x0 + line, y1 - line)], rgba(WHITE))
    # The fold: its back in grey, edged in black along the diagonal.
    sh.polygon([(x1 - fold, y0), (x1, y0 + fold), (x1 - fold, y0 + fold)], rgba(GREY))
    sh.polygon([(x1 - fold + line, y0 + line * 2.41), (x1 - line * 2.41, y0 + fold - line),
                (x1 - fold + line, y0 + fold - line)], rgba(SILVER))
    for y, xa, xb in [(8, 10, 19), (11, 10, 23), (14, 10, 23), (17, 10, 21)]:
        sh.rect(xa, y, xb, y + 1, rgba(NAVY))
    # The key: the bow at the lower left, the shaft to the right, two bits hanging down.
    cx, cy = 9.5, 23.5
    sh.disc(cx, cy, 6.5, rgba(BLACK))
    sh.disc(cx, cy, 6.5 - line, rgba(YELLOW))
    sh.rect(14, 21, 31, 26, rgba(BLACK))
    sh.rect(22, 25, 26, 30, rgba(BLACK))
    sh.rect(27, 25, 31, 29, rgba(BLACK))
    sh.rect(14 + line * 0.5, 21 + line, 31 - line, 26 - line, rgba(YELLOW))
    sh.rect(22 + line, 25, 26 - line, 30 - line, rgba(YELLOW))
    sh.rect(27 + line, 25, 31 - line, 29 - line, rgba(YELLOW))
    sh.rect(15, 21 + line, 30, 22 + line * 0.5, rgba(WHITE))
    sh.rect(15, 25 - line * 0.5 - 0.6, 30, 25 - line * 0.5, rgba(OLIVE))
    sh.disc(cx, cy, 2.5, rgba(BLACK))
    sh.disc(cx, cy, 2.5 - line, None)
    sh.disc(cx - 3.2, cy - 3.2, 0.9, rgba(WHITE))
    return sh


def draw_large(size):
    """The design at size pixels: rows of (r, g, b, a) tuples."""
    sh = large_design(size)
    unit = 32 / size
    rows = []
    for py in range(size):
        row = []
        for px in range(size):
            r = g = b = a = 0
            for sy in range(SAMPLES):
                for sx in range(SAMPLES):
                    c = sh.colour_at((px + (sx + 0.5) / SAMPLES) * unit, (py + (sy + 0.5) / SAMPLES) * unit)
                    if c is not None:
                        r += c[0]
                        g += c[1]
                        b += c[2]
                        a += 255
            n = SAMPLES * SAMPLES
            # Colour averaged over the covered samples only, so edges do not darken.
            cover = a // 255
            row.append((r // cover, g // cover, b // cover, a // n) if cover else (0, 0, 0, 0))
        rows.append(row)
    return rows


def write_rgba_png(rows, path):
    size = len(rows)
    data = b"".join(b"\x00" + bytes(v for pixel in row for v in pixel) for row in rows)
    ihdr = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)  # 8-bit RGBA image
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr) + chunk(b"IDAT", zlib.compress(data, 9)) +
                chunk(b"IEND", b""))


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.abspath(__file__))
    write_png(icon32(), os.path.join(out, "talvenor-32.png"))
    write_png(icon16(), os.path.join(out, "talvenor-16.png"))
    for size in LARGE_SIZES:
        write_rgba_png(draw_large(size), os.path.join(out, f"talvenor-{size}.png"))


if __name__ == "__main__":
    main()
