#!/usr/bin/env python3
"""Draws the web app's home-screen icons (icon-192.png, icon-512.png) into the folder given:
a gun sight over a dusk sky. Plain Python (zlib), so the build needs no image tools."""
import math
import struct
import sys
import zlib


def png(path, size, pixel):
    rows = bytearray()
    for y in range(size):
        rows.append(0)  # no filter
        for x in range(size):
            rows.extend(pixel(x / size, y / size))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 2, 0, 0, 0)))
        f.write(chunk(b"IDAT", zlib.compress(bytes(rows), 9)))
        f.write(chunk(b"IEND", b""))


def sight(u, v):
    # sky from orange at the horizon to deep blue; a dark ground band
    if v > 0.78:
        base = (46, 52, 34)
    else:
        t = v / 0.78
        base = tuple(int(a + (b - a) * t) for a, b in zip((24, 38, 78), (222, 120, 54)))
    dx, dy = u - 0.5, v - 0.5
    r = math.hypot(dx, dy)
    white = (240, 240, 236)
    if abs(r - 0.30) < 0.022:
        return white
    if (abs(dx) < 0.014 and 0.07 < abs(dy) < 0.40) or (abs(dy) < 0.014 and 0.07 < abs(dx) < 0.40):
        return white
    if r < 0.035:
        return (230, 40, 30)
    return base


for size in (192, 512):
    png(f"{sys.argv[1]}/icon-{size}.png", size, sight)
