#!/usr/bin/python3
"""Writes the BMP fixtures of the other programs' kinds for tests/document/image_import_test.cpp,
with the standard library only: run-length pictures at 8 and 4 bits, the OS/2 (12-byte) header,
and the 56-byte header with its four masks, each beside an uncompressed 40-byte file of the same
picture that the test opens it against.

The run-length files come two ways: the way image editors write them (every row as runs of one
colour and stretches of literal pixels, ended by an end-of-row mark, the picture by an end mark),
and with the picture's empty parts (colour 0) skipped over by moves, rows ended early and the
picture ended before its top rows. When Pillow is at hand, the files without moves are checked
against its reading too (its reader gets moves wrong).

usage: make_other_kinds.py [FOLDER]
"""
import os
import struct
import sys

W, H = 9, 6


def index8(x, y):
    # Colour 0 where the second file skips: the top row, the right end of row 2 (from the
    # bottom), and a 3 x 2 hole; runs and varied stretches elsewhere.
    if y == H - 1 or (y == 2 and x >= 6) or (3 <= x < 6 and 0 <= y < 2):
        return 0
    if y == 1:
        return 1 + x % 3
    if y == 3:
        return 7
    return (x * 5 + y * 3) % 19 + 1


def index4(x, y):
    return index8(x, y) % 16


def palette(n):
    return [((i * 53) & 255, (i * 97 + 31) & 255, (255 - i * 11) & 255) for i in range(n)]


def pack_rows(w, h, bits, at):
    rows = b""
    for y in range(h):  # bottom row first
        if bits == 8:
            row = bytes(at(x, y) for x in range(w))
        elif bits == 4:
            nib = [at(x, y) for x in range(w)] + [0]
            row = bytes(nib[i] << 4 | nib[i + 1] for i in range(0, w, 2))
        else:
            row = b"".join(at(x, y) for x in range(w))
        rows += row + b"\0" * (-len(row) % 4)
    return rows


def bmp(header, pal_bytes, pixels):
    off = 14 + len(header) + len(pal_bytes)
    return b"BM" + struct.pack("<IHHI", off + len(pixels), 0, 0, off) + header + pal_bytes + pixels


def info40(w, h, bits, compression, size, colours, extra=b""):
    size_field = 40 + len(extra)
    return struct.pack("<IiiHHIIiiII", size_field, w, h, 1, bits, compression, size, 2835, 2835, colours, 0) + extra


def quad(pal):
    return b"".join(bytes((b, g, r, 0)) for (r, g, b) in pal)


def runs(row):
    """Splits a row of indices into (count, value) runs."""
    out = []
    for v in row:
        if out and out[-1][1] == v and out[-1][0] < 255:
            out[-1][0] += 1
        else:
            out.append([1, v])
    return out


def literal(values, bits):
    n = len(values)
    if bits == 8:
        data = bytes(values)
    else:
        v = list(values) + [0]
        data = bytes(v[i] << 4 | v[i + 1] for i in range(0, n, 2))
    return bytes((0, n)) + data + b"\0" * (len(data) & 1)


def encode_row(row, bits):
    """Runs of two or more as runs; stretches of three or more single pixels as literals."""
    out = b""
    pending = []

    def flush():
        nonlocal out, pending
        if len(pending) >= 3:
            out += literal(pending, bits)
        else:
            for v in pending:
                out += bytes((1, v << 4 if bits == 4 else v))
        pending = []

    for count, v in runs(row):
        if count == 1:
            pending.append(v)
            continue
        flush()
        out += bytes((count, (v << 4 | v) if bits == 4 else v))
    flush()
    return out


def rle_plain(bits, at):
    data = b""
    for y in range(H):
        data += encode_row([at(x, y) for x in range(W)], bits) + b"\0\0"
    return data + b"\0\1"


def rle_skipping(bits, at):
    """Moves over the hole, ends row 2 early, ends the picture before its top row."""
    data = b""
    for y in range(H - 1):
        if y < 2:
            data += encode_row([at(x, y) for x in range(3)], bits)
            data += b"\0\2" + bytes((3, 0))  # over the hole
            data += encode_row([at(x, y) for x in range(6, W)], bits) + b"\0\0"
        elif y == 2:
            data += encode_row([at(x, y) for x in range(6)], bits) + b"\0\0"
        else:
            data += encode_row([at(x, y) for x in range(W)], bits) + b"\0\0"
    return data + b"\0\1"


def main():
    # Beside the script, or into the folder given (the test writes them again to compare).
    here = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.abspath(__file__))
    files = {}
    pal8, pal4 = palette(20), palette(16)
    files["pal8_9x6.bmp"] = bmp(info40(W, H, 8, 0, 0, 20), quad(pal8), pack_rows(W, H, 8, index8))
    files["pal4_9x6.bmp"] = bmp(info40(W, H, 4, 0, 0, 16), quad(pal4), pack_rows(W, H, 4, index4))
    for name, bits, at, pal, encode in (
        ("pal8_9x6_rle8.bmp", 8, index8, pal8, rle_plain),
        ("pal8_9x6_rle8_moves.bmp", 8, index8, pal8, rle_skipping),
        ("pal4_9x6_rle4.bmp", 4, index4, pal4, rle_plain),
        ("pal4_9x6_rle4_moves.bmp", 4, index4, pal4, rle_skipping),
    ):
        data = encode(bits, at)
        files[name] = bmp(info40(W, H, bits, 1 if bits == 8 else 2, len(data), len(pal)), quad(pal), data)

    # OS/2: 12-byte header, 16-bit sides, colours of three bytes.
    core8 = struct.pack("<IHHHH", 12, W, H, 1, 8)
    files["os2_pal8_9x6.bmp"] = bmp(core8, b"".join(bytes((b, g, r)) for (r, g, b) in pal8),
                                    pack_rows(W, H, 8, index8))
    rgb = lambda x, y: bytes(reversed(pal8[index8(x, y)]))  # B, G, R
    files["os2_rgb24_9x6.bmp"] = bmp(struct.pack("<IHHHH", 12, W, H, 1, 24), b"", pack_rows(W, H, 24, rgb))

    # 32 bits with alpha: the 56-byte header with its masks, against the 40-byte plain file.
    def rgba(x, y):
        r, g, b = pal8[index8(x, y)]
        return bytes((b, g, r, (x * 28 + y * 40) & 255))

    pixels32 = pack_rows(W, H, 32, rgba)
    masks = struct.pack("<IIII", 0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000)
    files["rgba32_9x6.bmp"] = bmp(info40(W, H, 32, 0, len(pixels32), 0), b"", pixels32)
    files["rgba32_9x6_v3.bmp"] = bmp(info40(W, H, 32, 3, len(pixels32), 0, masks), b"", pixels32)

    for name, data in files.items():
        with open(os.path.join(here, name), "wb") as f:
            f.write(data)

    try:
        from PIL import Image
    except ImportError:
        return
    for name, ref in (("pal8_9x6_rle8.bmp", "pal8_9x6.bmp"), ("os2_pal8_9x6.bmp", "pal8_9x6.bmp"),
                      ("os2_rgb24_9x6.bmp", "pal8_9x6.bmp")):
        a = Image.open(os.path.join(here, name)).convert("RGB")
        b = Image.open(os.path.join(here, ref)).convert("RGB")
        assert list(a.getdata()) == list(b.getdata()), name


if __name__ == "__main__":
    main()
