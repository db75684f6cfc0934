#!/usr/bin/python3
"""Writes, once, the run-length BMP fixtures whose runs hold the padding of their rows, with the
picture each decodes to beside it as a PNG, for tests/document/image_import_test.cpp.

  padded_rle8_97.bmp, _98, _99  ImageMagick's paletted run-length BMP of a picture of that width
                                (convert in.png -colors 200 -type Palette -compress RLE BMP3:out):
                                each row's padding bytes are encoded as pixels, so its last run
                                reaches past the right edge.
  padded_rle4_97.bmp            a 4-bit run-length BMP of width 97 laid out as image editors write
                                one: runs of pixel pairs, the last of each row a run of 2 at x = 96
                                whose second pixel is padding; written here byte by byte.
  *.png                         the picture Pillow reads from each BMP (ImageMagick reads the same;
                                the script checks that it does).

Needs Pillow and ImageMagick; their output is kept, not remade by the tests.

usage: make_padded_runs.py [FOLDER]
"""
import os
import struct
import subprocess
import sys
import tempfile

from PIL import Image

H = 5


def colour(x, y):
    # Stripes of eight columns with a few runs across them, and a red column every third stripe.
    if (x // 8 + y) % 3 == 0:
        return (200, 30, 30)
    return ((x * 37 + y * 11) % 256, (x * 5 + y * 70) % 256, (x // 10 * 40 + y) % 256)


def imagemagick_rle8(folder, w):
    src = Image.new("RGB", (w, H))
    src.putdata([colour(x, y) for y in range(H) for x in range(w)])
    with tempfile.TemporaryDirectory() as tmp:
        png = os.path.join(tmp, "in.png")
        src.save(png)
        out = os.path.join(folder, "padded_rle8_%d.bmp" % w)
        subprocess.run(["convert", png, "-colors", "200", "-type", "Palette", "-compress", "RLE", "BMP3:" + out],
                       check=True)
    return out


def index4(x, y):
    return (x // 3 + y * 5) % 16


def rle4_97(folder):
    w = 97
    pal = [((i * 53) & 255, (i * 97 + 31) & 255, (255 - i * 11) & 255) for i in range(16)]
    runs = b""
    for y in range(H):  # the bottom row first
        pix = [index4(x, y) for x in range(w)] + [0]  # the padding pixel that makes the pairs even
        pairs = [(pix[x] << 4) | pix[x + 1] for x in range(0, w + 1, 2)]
        out = []
        for i, p in enumerate(pairs):
            # The last pair stays a run of its own: pixel 96 and the padding.
            if out and out[-1][1] == p and out[-1][0] < 254 and i != len(pairs) - 1:
                out[-1][0] += 2
            else:
                out.append([2, p])
        assert out[-1] == [2, pairs[-1]]
        runs += b"".join(bytes(r) for r in out) + b"\0\0"
    runs += b"\0\1"
    quads = b"".join(bytes((b, g, r, 0)) for (r, g, b) in pal)
    off = 14 + 40 + len(quads)
    info = struct.pack("<IiiHHIIiiII", 40, w, H, 1, 4, 2, len(runs), 2835, 2835, 16, 0)
    path = os.path.join(folder, "padded_rle4_97.bmp")
    with open(path, "wb") as f:
        f.write(b"BM" + struct.pack("<IHHI", off + len(runs), 0, 0, off) + info + quads + runs)
    return path


def reference(bmp):
    png = bmp[:-4] + ".png"
    pic = Image.open(bmp).convert("RGB")
    pic.save(png)
    with tempfile.TemporaryDirectory() as tmp:
        other = os.path.join(tmp, "im.png")
        subprocess.run(["convert", bmp, "-type", "TrueColor", other], check=True)
        if list(Image.open(other).convert("RGB").getdata()) != list(pic.getdata()):
            sys.exit("ImageMagick and Pillow read %s differently" % bmp)


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.abspath(__file__))
    for bmp in [imagemagick_rle8(folder, w) for w in (97, 98, 99)] + [rle4_97(folder)]:
        reference(bmp)


if __name__ == "__main__":
    main()
