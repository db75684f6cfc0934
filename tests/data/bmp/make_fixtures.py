#!/usr/bin/python3
"""Writes the BMP fixtures of tests/image/bmp_file_test.cpp with Pillow (Debian: python3-pil).

Every picture is the same function of (x, y) that the test computes again, so the files need no
companion with the expected pixels. Top-down and gap variants are Pillow's own files with their
rows reordered or their pixel offset moved, since Pillow writes neither.
"""
import io
import os
import struct

from PIL import Image


def pixel(x, y):
    # (R, G, B, A)
    return ((x * y * 13) & 255, (y * 50 + x) & 255, (x * 40 + y * 7) & 255, (255 - x * 10 - y) & 255)


def picture(w, h, mode):
    img = Image.new(mode, (w, h))
    for y in range(h):
        for x in range(w):
            p = pixel(x, y)
            img.putpixel((x, y), p if mode == "RGBA" else p[:3])
    return img


def pillow_bmp(img):
    out = io.BytesIO()
    img.save(out, format="BMP", dpi=(300, 300))
    return bytearray(out.getvalue())


def to_top_down(data, row_bytes, h):
    off = struct.unpack_from("<I", data, 10)[0]
    rows = [data[off + i * row_bytes: off + (i + 1) * row_bytes] for i in range(h)]
    pixels = b"".join(reversed(rows))
    out = bytearray(data[:off]) + pixels
    struct.pack_into("<i", out, 22, -h)
    return out


def with_gap(data, gap):
    off = struct.unpack_from("<I", data, 10)[0]
    out = bytearray(data[:off]) + bytearray(b"\xA5" * gap) + data[off:]
    struct.pack_into("<I", out, 10, off + gap)
    struct.pack_into("<I", out, 2, len(out))
    return out


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    files = {}
    files["rgb24_5x3.bmp"] = pillow_bmp(picture(5, 3, "RGB"))
    files["rgb24_33x33.bmp"] = pillow_bmp(picture(33, 33, "RGB"))
    files["rgba32_4x4.bmp"] = pillow_bmp(picture(4, 4, "RGBA"))
    files["rgb24_5x3_topdown.bmp"] = to_top_down(files["rgb24_5x3.bmp"], 16, 3)
    files["rgba32_4x4_topdown.bmp"] = to_top_down(files["rgba32_4x4.bmp"], 16, 4)
    files["rgb24_5x3_gap.bmp"] = with_gap(files["rgb24_5x3.bmp"], 1024)
    files["pal8_4x4.bmp"] = pillow_bmp(picture(4, 4, "RGB").convert("P"))
    files["rgb24_5x3_truncated.bmp"] = files["rgb24_5x3.bmp"][:-5]
    for name, data in files.items():
        with open(os.path.join(here, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
