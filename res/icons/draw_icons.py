#!/usr/bin/env python3
"""Draws the request tool's icon, a request sheet with a key, as two 16-colour
images (32x32 and 16x16) and writes them as 4-bit palette PNG files.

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


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.abspath(__file__))
    write_png(icon32(), os.path.join(out, "talvenor-32.png"))
    write_png(icon16(), os.path.join(out, "talvenor-16.png"))


if __name__ == "__main__":
    main()
