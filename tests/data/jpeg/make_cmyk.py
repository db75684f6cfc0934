#!/usr/bin/python3
"""Writes, once, the CMYK JPEG fixtures of tests/document/image_import_test.cpp, each with the
picture Pillow reads from it beside it as a PNG:

  cmyk_imagemagick.jpg  an RGB picture turned CMYK by ImageMagick (convert in.png -colorspace CMYK),
                        an Adobe file of inverted YCCK samples
  cmyk_pillow.jpg       CMYK samples with black in every amount, written by Pillow, an Adobe file
                        of inverted CMYK samples

Needs Pillow and ImageMagick; their output is kept, not remade by the tests.

usage: make_cmyk.py [FOLDER]
"""
import os
import subprocess
import sys
import tempfile

from PIL import Image

W, H = 37, 23


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.abspath(__file__))
    rgb = Image.new("RGB", (W, H))
    rgb.putdata([((x * 7 + y * 3) % 256, (x * 13 + y * 29) % 256, (255 - x * 5 - y * 9) % 256)
                 for y in range(H) for x in range(W)])
    with tempfile.TemporaryDirectory() as tmp:
        src = os.path.join(tmp, "in.png")
        rgb.save(src)
        subprocess.run(["convert", src, "-colorspace", "CMYK", "-quality", "90",
                        os.path.join(folder, "cmyk_imagemagick.jpg")], check=True)
    cmyk = Image.new("CMYK", (W, H))
    cmyk.putdata([((x * 7) % 256, (y * 11) % 256, (x * y) % 256, (x * 5 + y * 9) % 256)
                  for y in range(H) for x in range(W)])
    cmyk.save(os.path.join(folder, "cmyk_pillow.jpg"), quality=90)
    for name in ("cmyk_imagemagick", "cmyk_pillow"):
        Image.open(os.path.join(folder, name + ".jpg")).convert("RGB").save(os.path.join(folder, name + ".png"))


if __name__ == "__main__":
    main()
