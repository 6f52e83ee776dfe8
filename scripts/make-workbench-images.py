#!/usr/bin/env python3
"""Draws the workbench's own command images (20 by 20 PNG files) into
resources/workbench/images/. Run it again after changing a drawing."""
import os, struct, zlib

OUT = os.path.join(os.path.dirname(__file__), '..', 'resources', 'workbench', 'images')
N = 20

class Canvas:
    def __init__(self):
        self.p = [[(0, 0, 0, 0)] * N for _ in range(N)]
    def px(self, x, y, c):
        if 0 <= x < N and 0 <= y < N:
            self.p[y][x] = c + (255,) if len(c) == 3 else c
    def rect(self, x0, y0, x1, y1, c, fill=None):
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                edge = x in (x0, x1) or y in (y0, y1)
                if edge: self.px(x, y, c)
                elif fill: self.px(x, y, fill)
    def line(self, x0, y0, x1, y1, c, w=1):
        dx, dy = abs(x1 - x0), -abs(y1 - y0)
        sx, sy = (1 if x0 < x1 else -1), (1 if y0 < y1 else -1)
        err = dx + dy
        while True:
            for ox in range(w):
                for oy in range(w):
                    self.px(x0 + ox, y0 + oy, c)
            if x0 == x1 and y0 == y1: break
            e2 = 2 * err
            if e2 >= dy: err += dy; x0 += sx
            if e2 <= dx: err += dx; y0 += sy
    def circle(self, cx, cy, r, c, fill=None):
        for y in range(N):
            for x in range(N):
                d = ((x - cx) ** 2 + (y - cy) ** 2) ** 0.5
                if fill and d <= r - 0.5: self.px(x, y, fill)
                if abs(d - r) < 0.6: self.px(x, y, c)
    def poly(self, pts, c):
        for y in range(N):
            for x in range(N):
                inside = False
                j = len(pts) - 1
                for i in range(len(pts)):
                    xi, yi = pts[i]; xj, yj = pts[j]
                    if (yi > y + .5) != (yj > y + .5) and x + .5 < (xj - xi) * (y + .5 - yi) / (yj - yi) + xi:
                        inside = not inside
                    j = i
                if inside: self.px(x, y, c)
    def png(self, path):
        raw = b''.join(b'\0' + bytes(v for p in row for v in p) for row in self.p)
        def chunk(t, d):
            return struct.pack('>I', len(d)) + t + d + struct.pack('>I', zlib.crc32(t + d) & 0xffffffff)
        data = b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', N, N, 8, 6, 0, 0, 0)) + \
            chunk(b'IDAT', zlib.compress(raw, 9)) + chunk(b'IEND', b'')
        open(path, 'wb').write(data)

K = (40, 40, 40); W = (255, 255, 255); G = (150, 150, 150); B = (40, 90, 200); LB = (150, 190, 240)
R = (210, 40, 40); GR = (30, 160, 60); Y = (240, 200, 60); DY = (170, 130, 20); O = (240, 140, 30)

def page(c, x0=4, y0=2, x1=15, y1=17):
    c.rect(x0, y0, x1, y1, K, W)
    c.line(x1 - 3, y0, x1, y0 + 3, K)
def floppy(c, o=0):
    c.rect(3 + o, 3 + o, 16 + o, 16 + o, K, B)
    c.rect(6 + o, 3 + o, 13 + o, 8 + o, K, W)
    c.rect(6 + o, 11 + o, 13 + o, 16 + o, K, LB)
def window(c):
    c.rect(2, 3, 17, 16, K, W)
    c.rect(2, 3, 17, 5, K, B)
def arrow_right(c, x0, y, x1, col):
    c.line(x0, y, x1, y, col, 2)
    c.poly([(x1 - 1, y - 3), (x1 + 3, y + 1), (x1 - 1, y + 5)], col)

icons = {}
def icon(i):
    def deco(f): icons[i] = f; return f
    return deco

@icon(32751)
def _(c): page(c); c.circle(14, 14, 3, O, Y)
@icon(32752)
def _(c):
    c.rect(2, 6, 15, 16, DY, Y); c.rect(2, 4, 7, 6, DY, Y)
    c.poly([(5, 9), (19, 9), (16, 17), (2, 17)], DY)
@icon(32753)
def _(c): floppy(c)
@icon(57603)
def _(c): floppy(c)
@icon(32757)
def _(c): floppy(c, -2); floppy(c, 2)
@icon(57607)
def _(c):
    c.rect(6, 2, 13, 8, K, W); c.rect(2, 8, 17, 14, K, G); c.rect(5, 12, 14, 18, K, W); c.px(15, 10, GR)
@icon(57635)
def _(c):
    c.line(6, 2, 12, 12, K); c.line(13, 2, 7, 12, K)
    c.circle(6, 15, 2.5, K); c.circle(13, 15, 2.5, K)
@icon(57634)
def _(c): page(c, 2, 2, 11, 13); page(c, 8, 6, 17, 18)
@icon(57637)
def _(c):
    c.rect(3, 3, 14, 18, K, DY); c.rect(6, 1, 11, 4, K, G); page(c, 9, 8, 18, 18)
@icon(57632)
def _(c): c.line(4, 4, 14, 14, R, 2); c.line(14, 4, 4, 14, R, 2)
@icon(57643)
def _(c):
    c.circle(11, 11, 5, B); c.rect(10, 4, 18, 11, (0, 0, 0, 0), (0, 0, 0, 0))
    c.poly([(2, 10), (10, 10), (6, 15)], B)
@icon(57644)
def _(c):
    c.circle(8, 11, 5, B); c.rect(1, 4, 9, 11, (0, 0, 0, 0), (0, 0, 0, 0))
    c.poly([(9, 10), (17, 10), (13, 15)], B)
@icon(32770)
def _(c):
    window(c); c.rect(2, 5, 7, 16, K, LB)
    for y in (8, 11, 14): c.line(9, y, 15, y, G)
@icon(32771)
def _(c):
    window(c); c.rect(2, 11, 17, 16, K, LB)
    for y in (13, 15): c.line(4, y, 14, y, K)
@icon(32774)
def _(c):
    c.rect(2, 3, 17, 16, K, W); c.rect(2, 3, 17, 6, K, G)
    for x in (7, 12): c.line(x, 3, x, 16, K)
    for y in (9, 12): c.line(2, y, 17, y, K)
@icon(32773)
def _(c):
    c.rect(2, 3, 17, 16, K, W)
    for y in (6, 9, 12): c.line(4, y, 10, y, K)
    c.circle(13, 11, 3, B, LB); c.line(15, 13, 18, 17, B, 2)
@icon(32700)
def _(c):
    page(c); c.line(6, 11, 9, 14, GR, 2); c.line(9, 14, 15, 6, GR, 2)
@icon(32708)
def _(c):
    c.rect(2, 7, 7, 12, K, GR); c.rect(12, 7, 17, 12, K, GR); c.line(7, 9, 12, 9, GR, 2)
@icon(32793)
def _(c):
    c.rect(1, 7, 6, 12, K, G); c.rect(13, 7, 18, 12, K, G); c.line(7, 4, 12, 15, R, 2)
@icon(32701)
def _(c):
    c.rect(3, 13, 16, 17, K, G); c.line(9, 2, 9, 9, B, 2); c.poly([(5, 8), (15, 8), (10, 13)], B)
@icon(32702)
def _(c): c.poly([(4, 3), (15, 10), (4, 17)], GR); c.circle(15, 15, 3, R, R)
@icon(32704)
def _(c): c.circle(9.5, 9.5, 6, R, R)
@icon(32705)
def _(c):
    for y in (4, 8, 12, 16): c.line(10, y, 17, y, G)
    c.line(3, 4, 3, 12, B, 2); arrow_right(c, 3, 11, 9, B)
@icon(32706)
def _(c): c.rect(3, 3, 14, 14, K, B); c.circle(15, 15, 3, R, R)
@icon(32707)
def _(c): c.poly([(5, 3), (16, 10), (5, 17)], GR)
@icon(32709)
def _(c): c.rect(4, 3, 7, 16, K, B); c.rect(12, 3, 15, 16, K, B)
@icon(32710)
def _(c): c.rect(4, 4, 15, 15, K, R)
@icon(32794)
def _(c):
    c.circle(5, 11, 3.5, K, LB); c.circle(14, 11, 3.5, K, LB); c.line(8, 10, 11, 10, K)
@icon(32811)
def _(c):
    c.circle(5, 11, 3.5, K, LB); c.circle(14, 11, 3.5, K, LB); c.line(8, 10, 11, 10, K); c.line(2, 18, 17, 2, R, 2)
@icon(32781)
def _(c):
    c.rect(2, 3, 17, 15, DY, Y); c.poly([(5, 15), (10, 15), (5, 19)], DY)
    for y in (6, 9, 12): c.line(4, y, 15, y, DY)
@icon(32780)
def _(c):
    c.rect(6, 3, 14, 17, K, LB)
    for y in (6, 10, 14): c.line(2, y, 5, y, K)
    c.line(15, 10, 18, 10, K)
@icon(32720)
def _(c): c.rect(2, 6, 13, 13, K, W); c.line(14, 9, 18, 9, K); c.line(5, 8, 9, 11, B); c.line(9, 8, 5, 11, B)
@icon(32721)
def _(c): c.line(3, 15, 8, 15, K); c.line(8, 15, 8, 5, K); c.line(8, 5, 16, 5, K); c.circle(3, 15, 1.5, B, B); c.circle(16, 5, 1.5, B, B)
@icon(32730)
def _(c):
    for y in range(3, 18, 4):
        for x in range(3, 18, 4): c.rect(x, y, x + 1, y + 1, K)
def contact(c, x, y):
    c.line(x, y - 3, x, y + 3, K); c.line(x + 4, y - 3, x + 4, y + 3, K)
@icon(32731)
def _(c): c.line(1, 9, 8, 9, K); contact(c, 9, 9); c.line(14, 9, 19, 9, GR, 1); c.poly([(15, 12), (19, 15), (15, 18)], GR)
@icon(32732)
def _(c): contact(c, 6, 9); c.line(11, 9, 19, 9, K); c.line(1, 9, 5, 9, GR); c.poly([(5, 12), (1, 15), (5, 18)], GR)
@icon(32733)
def _(c):
    c.line(1, 5, 18, 5, K); c.line(4, 5, 4, 14, K); c.line(15, 5, 15, 14, K)
    c.line(4, 14, 7, 14, K); contact(c, 8, 14); c.line(12, 14, 15, 14, K)
@icon(32734)
def _(c): c.line(2, 2, 2, 17, K, 2); c.line(17, 2, 17, 17, K, 2); c.line(3, 9, 16, 9, B, 2)
@icon(32735)
def _(c): contact(c, 3, 7); c.line(10, 10, 17, 17, R, 2); c.line(17, 10, 10, 17, R, 2)
@icon(32736)
def _(c): c.line(2, 2, 2, 17, K, 2); c.line(17, 2, 17, 17, K, 2); c.line(3, 6, 16, 6, B, 2); c.line(6, 10, 13, 17, R, 2); c.line(13, 10, 6, 17, R, 2)
@icon(32737)
def _(c):
    c.rect(3, 2, 16, 17, K, W)
    for y in (5, 9, 13): c.rect(5, y, 6, y + 1, B); c.line(8, y, 14, y, K)
@icon(57664)
def _(c): c.circle(9.5, 9.5, 7.5, B, B); c.rect(9, 4, 10, 5, W, W); c.rect(9, 8, 10, 15, W, W)

os.makedirs(OUT, exist_ok=True)
for i, f in icons.items():
    c = Canvas(); f(c); c.png(os.path.join(OUT, '%d.png' % i))
print(len(icons), 'images')
