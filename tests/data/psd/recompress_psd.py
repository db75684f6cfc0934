#!/usr/bin/python3
"""Stores every channel of a PSD file again with another compression, as an outside writer
(Debian: python3-psd-tools) does it, for tests/document/psd_file_test.cpp: each layer channel and
the composite (one stream for all its channels) raw, PackBits, deflated, or deflated after row
prediction.

usage: recompress_psd.py IN.psd OUT.psd COMPRESSION   (0 raw, 1 PackBits, 2 deflate, 3 predicted)
"""
import sys

from psd_tools.constants import Compression
from psd_tools.psd import PSD


def main():
    src, dst, compression = sys.argv[1], sys.argv[2], Compression(int(sys.argv[3]))
    with open(src, "rb") as f:
        psd = PSD.read(f)
    header = psd.header
    info = psd.layer_and_mask_information.layer_info
    if info is not None and info.layer_records:
        for record, channels in zip(info.layer_records, info.channel_image_data):
            for channel in channels:
                data = channel.get_data(record.width, record.height, header.depth, header.version)
                channel.compression = compression
                channel.set_data(data, record.width, record.height, header.depth, header.version)
    planes = psd.image_data.get_data(header)
    psd.image_data.compression = compression
    psd.image_data.set_data(planes, header)
    with open(dst, "wb") as f:
        psd.write(f)


main()
