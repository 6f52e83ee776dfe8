#!/usr/bin/env python3
"""Draws the project pane's image strip 115 (16-pixel images side by side,
pure green transparent) into resources/workspace/TreeImages115.bmp."""
import struct
import sys

W, H, N = 16, 16, 34
GREEN = (0, 255, 0)
px = [[GREEN] * (W * N) for _ in range(H)]

FONT = {  # 5x7
    'S': ["01111", "10000", "10000", "01110", "00001", "00001", "11110"],
    'F': ["11111", "10000", "10000", "11110", "10000", "10000", "10000"],
    'L': ["10000", "10000", "10000", "10000", "10000", "10000", "11111"],
    'V': ["10001", "10001", "10001", "10001", "01010", "01010", "00100"],
    'P': ["11110", "10001", "10001", "11110", "10000", "10000", "10000"],
    'T': ["11111", "00100", "00100", "00100", "00100", "00100", "00100"],
    'A': ["01110", "10001", "10001", "11111", "10001", "10001", "10001"],
    'R': ["11110", "10001", "10001", "11110", "10100", "10010", "10001"],
    'B': ["11110", "10001", "10001", "11110", "10001", "10001", "11110"],
    'G': ["01110", "10001", "10000", "10111", "10001", "10001", "01111"],
    'I': ["11111", "00100", "00100", "00100", "00100", "00100", "11111"],
}


def put(i, x, y, c):
    if 0 <= x < W and 0 <= y < H:
        px[y][i * W + x] = c


def rect(i, x0, y0, x1, y1, c):
    for y in range(y0, y1 + 1):
        for x in range(x0, x1 + 1):
            put(i, x, y, c)


def frame(i, x0, y0, x1, y1, c):
    for x in range(x0, x1 + 1):
        put(i, x, y0, c)
        put(i, x, y1, c)
    for y in range(y0, y1 + 1):
        put(i, x0, y, c)
        put(i, x1, y, c)


def letter(i, ch, x0, y0, c):
    for dy, row in enumerate(FONT[ch]):
        for dx, bit in enumerate(row):
            if bit == '1':
                put(i, x0 + dx, y0 + dy, c)


def page(i, ch, c):
    rect(i, 3, 1, 12, 14, (255, 255, 255))
    frame(i, 3, 1, 12, 14, (64, 64, 64))
    rect(i, 10, 1, 12, 3, GREEN)
    for k in range(3):
        put(i, 10 + k, 3 - k + 0, (64, 64, 64))
    letter(i, ch, 5, 5, c)


def box(i, ch, fill):
    rect(i, 1, 2, 14, 13, fill)
    frame(i, 1, 2, 14, 13, (32, 32, 96))
    letter(i, ch, 5, 4, (255, 255, 255))


def folder(i):
    rect(i, 1, 3, 6, 4, (200, 160, 40))
    rect(i, 1, 5, 14, 13, (240, 200, 60))
    frame(i, 1, 5, 14, 13, (140, 100, 20))


def clock(i):
    for y in range(H):
        for x in range(W):
            d = (x - 7.5) ** 2 + (y - 7.5) ** 2
            if d <= 49:
                put(i, x, y, (255, 255, 255))
            if 36 <= d <= 49:
                put(i, x, y, (40, 80, 160))
    rect(i, 7, 3, 8, 8, (0, 0, 0))
    rect(i, 8, 7, 11, 8, (0, 0, 0))


for i in range(N):
    page(i, 'P', (96, 96, 96))  # unused indices: a plain page
box(0, 'P', (40, 80, 160))
folder(1)
rect(2, 5, 5, 10, 10, (128, 128, 128))
box(7, 'L', (0, 128, 64))
box(8, 'F', (160, 80, 0))
clock(9)
box(10, 'S', (40, 80, 160))
page(11, 'V', (128, 0, 128))
page(12, 'F', (160, 80, 0))
page(13, 'S', (40, 80, 160))
page(14, 'L', (0, 128, 64))
box(16, 'P', (96, 96, 160))
page(17, 'A', (160, 40, 40))
page(18, 'R', (160, 40, 40))
clock(22)
letter(22, 'T', 6, 5, (160, 0, 0))
box(23, 'I', (0, 128, 128))
box(28, 'B', (120, 60, 160))
box(29, 'F', (40, 120, 40))
page(33, 'G', (0, 96, 160))

rowbytes = (W * N * 3 + 3) & ~3
data = bytearray()
for y in range(H - 1, -1, -1):
    row = bytearray()
    for (r, g, b) in px[y]:
        row += bytes((b, g, r))
    row += b"\0" * (rowbytes - len(row))
    data += row
header = struct.pack("<2sIHHI", b"BM", 54 + len(data), 0, 0, 54)
info = struct.pack("<IiiHHIIiiII", 40, W * N, H, 1, 24, 0, len(data), 2835, 2835, 0, 0)
out = sys.argv[1] if len(sys.argv) > 1 else "resources/workspace/TreeImages115.bmp"
with open(out, "wb") as f:
    f.write(header + info + data)
