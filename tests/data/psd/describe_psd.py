#!/usr/bin/python3
"""Describes a PSD file as an outside reader (Debian: python3-psd-tools) sees it, for
tests/document/psd_file_test.cpp: one line per layer, depth-first from the bottom, then the largest
difference per channel between the file's composite and a raw RGB file the test wrote.

usage: describe_psd.py FILE.psd EXPECTED.rgb
"""
import sys

import numpy as np
from psd_tools import PSDImage


def walk(group, depth, out):
    for layer in group:  # bottom to top
        kind = "group" if layer.is_group() else "pixel"
        mode = str(layer.blend_mode).split(".")[-1]
        out.append(f"{depth} {kind} {layer.name!r} visible={int(layer.visible)} "
                   f"clip={int(layer.clipping_layer)} mode={mode} opacity={layer.opacity}")
        if layer.is_group():
            walk(layer, depth + 1, out)


def main():
    psd = PSDImage.open(sys.argv[1])
    out = [f"size {psd.width}x{psd.height} channels={psd.channels}"]
    walk(psd, 0, out)
    raw = np.fromfile(sys.argv[2], dtype=np.uint8).reshape(psd.height, psd.width, 3)
    # The stored composite, channel by channel (the reader would take an extra channel for
    # transparency and apply it).
    comp = np.stack([np.asarray(psd.topil(channel=c), dtype=np.int16) for c in range(3)], axis=-1)
    diff = np.abs(comp - raw.astype(np.int16)).max(axis=(0, 1))
    out.append("composite diff " + " ".join(str(int(d)) for d in diff))
    print("\n".join(out))


main()
