#!/usr/bin/python3
"""Writes, once, a 32-bit BMP whose 40-byte header is followed by the bit fields 0xFF0000, 0xFF00
and 0xFF and no alpha mask, with fourth bytes that are anything but all zero or all 255, and the
picture ImageMagick reads from it beside it as a PNG (opaque: without an alpha mask the fourth
bytes mean nothing), for tests/document/image_import_test.cpp.

Needs ImageMagick; its output is kept, not remade by the tests.

usage: make_bitfields_no_alpha.py [FOLDER]
"""
import os
import struct
import subprocess
import sys

W, H = 9, 6


def colour(x, y):
    return ((x * 29 + y * 3) & 255, (y * 41 + x * 7) & 255, (x * y * 17 + 5) & 255)


def fourth(x, y):
    # Zero, full and in between, so that no reading of them as alpha gives the opaque picture.
    return (0, 255, 1, 128, 77)[(x + 2 * y) % 5]


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.abspath(__file__))
    rows = b""
    for y in reversed(range(H)):  # the bottom row first
        for x in range(W):
            r, g, b = colour(x, y)
            rows += bytes((b, g, r, fourth(x, y)))
    masks = struct.pack("<III", 0x00FF0000, 0x0000FF00, 0x000000FF)
    off = 14 + 40 + len(masks)
    info = struct.pack("<IiiHHIIiiII", 40, W, H, 1, 32, 3, len(rows), 2835, 2835, 0, 0)
    bmp = os.path.join(folder, "bitfields_no_alpha_9x6.bmp")
    with open(bmp, "wb") as f:
        f.write(b"BM" + struct.pack("<IHHI", off + len(rows), 0, 0, off) + info + masks + rows)
    png = bmp[:-4] + ".png"
    subprocess.run(["convert", bmp, "-type", "TrueColorAlpha", "PNG32:" + png], check=True)
    read = subprocess.run(["convert", png, "rgba:-"], check=True, capture_output=True).stdout
    want = b"".join(bytes(colour(x, y) + (255,)) for y in range(H) for x in range(W))
    if read != want:
        sys.exit("ImageMagick does not read %s as the opaque picture" % bmp)


if __name__ == "__main__":
    main()
