#!/usr/bin/env python3
"""Image fixtures for the branding tests, and an independent Lanczos-3 icon to compare with.

  branding_fixtures.py make DIR           writes the fixture images into DIR
  branding_fixtures.py icon SRC OUT       the 256 x 256 icon of SRC by Pillow's LANCZOS filter
"""
import random
import struct
import sys
import zlib

from PIL import Image


def pattern(width, height, mode, seed):
    """Gradients, noise and hard edges, so that resampling filters differ visibly."""
    random.seed(seed)
    size = (width, height)
    r = Image.linear_gradient("L").rotate(90).resize(size)
    g = Image.linear_gradient("L").resize(size)
    b = Image.effect_noise(size, 40 + seed)
    stripes = Image.new("L", size, 0)
    for x in range(0, width, 61):
        stripes.paste(255, (x, 0, min(width, x + 17), height))
    b = Image.blend(b, stripes, 0.5)
    if mode == "RGBA":
        a = Image.radial_gradient("L").resize(size).point(lambda v: 255 - v)
        return Image.merge("RGBA", (r, g, b, a))
    return Image.merge("RGB", (r, g, b))


def make(folder):
    pattern(1024, 1024, "RGBA", 1).save(f"{folder}/square.png")
    pattern(2048, 1024, "RGB", 2).save(f"{folder}/logo.JPG", format="JPEG", quality=90)
    pattern(1023, 2000, "RGB", 3).convert("P").save(f"{folder}/tall.gif")
    pattern(1025, 1024, "RGBA", 4).save(f"{folder}/wide.png")
    pattern(3000, 3000, "RGB", 5).save(f"{folder}/big.bmp")
    pattern(1024, 1024, "RGB", 6).save(f"{folder}/photo.webp", format="WEBP")
    pattern(1024, 1024, "RGB", 7).save(f"{folder}/logo.jpg", format="PNG")  # content and name differ
    pattern(64, 64, "RGB", 8).save(f"{folder}/small.png")
    pattern(16, 16, "RGB", 9).save(f"{folder}/logo.ico", format="ICO", sizes=[(16, 16)], bitmap_format="bmp")
    # A small PNG that declares 20000 x 20000 pixels.
    ihdr = b"IHDR" + struct.pack(">IIBBBBB", 20000, 20000, 8, 6, 0, 0, 0)
    with open(f"{folder}/huge.png", "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        for chunk in (ihdr, b"IDAT" + zlib.compress(b"\0" * 64)):
            f.write(struct.pack(">I", len(chunk) - 4) + chunk + struct.pack(">I", zlib.crc32(chunk)))


def icon(src, out):
    img = Image.open(src).convert("RGBA")
    side = max(img.size)
    canvas = Image.new("RGBA", (side, side), (0, 0, 0, 0))
    canvas.alpha_composite(img, ((side - img.width) // 2, (side - img.height) // 2))
    canvas.resize((256, 256), Image.LANCZOS).save(out)


if __name__ == "__main__":
    if sys.argv[1] == "make":
        make(sys.argv[2])
    else:
        icon(sys.argv[2], sys.argv[3])
