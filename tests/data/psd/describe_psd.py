#!/usr/bin/python3
"""Describes a PSD file as an outside reader (Debian: python3-psd-tools) sees it, for
tests/document/psd_file_test.cpp: one line per layer, depth-first from the bottom; whether every
layer's Pascal name (what readers without the Unicode name show) is its name's UTF-8 cut on a
character boundary within 255 bytes; the extra channels' names, in full and short; the
thumbnail's size; then the largest difference per channel between the file's composite and a raw
RGB file the test wrote (left out without one).

usage: describe_psd.py FILE.psd [EXPECTED.rgb]
"""
import sys

import numpy as np
from psd_tools import PSDImage
from psd_tools.constants import Resource, Tag


def walk(group, depth, out):
    for layer in group:  # bottom to top
        kind = "group" if layer.is_group() else "pixel"
        mode = str(layer.blend_mode).split(".")[-1]
        out.append(f"{depth} {kind} {layer.name!r} visible={int(layer.visible)} "
                   f"clip={int(layer.clipping_layer)} mode={mode} opacity={layer.opacity}")
        if layer.is_group():
            walk(layer, depth + 1, out)


def pascal_is_cut_name(record_name, name):
    # psd-tools reads the Pascal string as Mac Roman; its bytes are what the file holds.
    raw = record_name.encode("macroman")
    try:
        short = raw.decode("utf-8")
    except UnicodeDecodeError:
        return False
    if not name.startswith(short) or len(raw) > 255:
        return False
    return short == name or len(raw) + len(name[len(short)].encode("utf-8")) > 255


def main():
    psd = PSDImage.open(sys.argv[1])
    out = [f"size {psd.width}x{psd.height} channels={psd.channels}"]
    walk(psd, 0, out)
    records = psd._record.layer_and_mask_information.layer_info
    if records is not None and records.layer_records:
        ok = all(pascal_is_cut_name(r.name, str(r.tagged_blocks.get_data(Tag.UNICODE_LAYER_NAME)))
                 for r in records.layer_records)
        out.append(f"pascal names cut whole: {ok}")
    res = psd.image_resources
    if Resource.ALPHA_NAMES_UNICODE in res:
        out.append("alpha names " + " ".join(repr(str(n)) for n in res.get_data(Resource.ALPHA_NAMES_UNICODE)))
    if Resource.ALPHA_NAMES_PASCAL in res:
        names = [bytes(n.encode("macroman")).decode("utf-8") for n in res.get_data(Resource.ALPHA_NAMES_PASCAL)]
        out.append("alpha short names " + " ".join(repr(n) for n in names))
    if psd.has_thumbnail():
        w, h = psd.thumbnail().size
        out.append(f"thumbnail {w}x{h}")
    if len(sys.argv) > 2:
        raw = np.fromfile(sys.argv[2], dtype=np.uint8).reshape(psd.height, psd.width, 3)
        # The stored composite, channel by channel (the reader would take an extra channel for
        # transparency and apply it).
        comp = np.stack([np.asarray(psd.topil(channel=c), dtype=np.int16) for c in range(3)], axis=-1)
        diff = np.abs(comp - raw.astype(np.int16)).max(axis=(0, 1))
        out.append("composite diff " + " ".join(str(int(d)) for d in diff))
    print("\n".join(out))


main()
