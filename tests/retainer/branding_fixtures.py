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
    write_png(f"{folder}/huge.png", 20000, 20000, 6, 0, b"\0" * 64, end=False)
    # A small GIF that declares 16384 x 16384 pixels: no side is too long, the area is.
    with open(f"{folder}/huge.gif", "wb") as f:
        f.write(b"GIF89a" + struct.pack("<HHBBB", 16384, 16384, 0x80, 0, 0) + b"\0\0\0\xff\xff\xff")
        f.write(b"," + struct.pack("<HHHHB", 0, 0, 16384, 16384, 0) + b"\x02\x02\x44\x01\x00;")

    # Damaged and cut-short images whose headers are whole.
    keep(f"{folder}/square.png", f"{folder}/cut.png", 300)
    keep(f"{folder}/logo.JPG", f"{folder}/third.jpg", 1 / 3)
    keep(f"{folder}/photo.webp", f"{folder}/half.webp", 1 / 2)
    keep(f"{folder}/photo.webp", f"{folder}/nearly.webp", -2)
    rows = b"".join(b"\0" + bytes([y]) * 3 * 1024 for y in range(10))
    write_png(f"{folder}/rows.png", 1024, 16384, 2, 0, rows)  # promises 16384 rows, holds 10
    interlaced = pattern(1024, 1024, "RGB", 10)
    write_png(f"{folder}/interlaced.png", 1024, 1024, 2, 1, adam7(interlaced))
    keep(f"{folder}/interlaced.png", f"{folder}/cut-interlaced.png", 0.9)
    pattern(1024, 1024, "RGB", 11).save(f"{folder}/progressive.jpg", format="JPEG", progressive=True)
    keep(f"{folder}/progressive.jpg", f"{folder}/cut-progressive.jpg", 0.8)
    pattern(1024, 1024, "RGB", 12).save(f"{folder}/whole.bmp")
    keep(f"{folder}/whole.bmp", f"{folder}/half.bmp", 1 / 2)
    # Whole images that a stricter reader must still take.
    with open(f"{folder}/trailing.png", "wb") as f:
        f.write(open(f"{folder}/square.png", "rb").read() + b"bytes after the end")
    frames = [Image.new("RGBA", (1024, 1024), (40 * i, 90, 200, 255)) for i in range(3)]
    frames[0].save(f"{folder}/animated.webp", save_all=True, append_images=frames[1:], duration=100)
    # One colour, twice as wide as high: the icon's margins show whatever the filter adds.
    Image.new("RGB", (2048, 1024), FLAT).save(f"{folder}/flat.jpg", quality=95)


FLAT = (200, 60, 160)


def write_png(path, width, height, colour_type, interlace, raw, end=True):
    """A PNG of the given header whose image data is `raw`, compressed."""
    ihdr = b"IHDR" + struct.pack(">IIBBBBB", width, height, 8, colour_type, 0, 0, interlace)
    chunks = [ihdr, b"IDAT" + zlib.compress(raw)] + ([b"IEND"] if end else [])
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        for chunk in chunks:
            f.write(struct.pack(">I", len(chunk) - 4) + chunk + struct.pack(">I", zlib.crc32(chunk)))


def adam7(img):
    """The filtered rows of an RGB image in the seven passes of PNG's interlacing."""
    w, h = img.size
    out = bytearray()
    for xs, ys, dx, dy in ((0, 0, 8, 8), (4, 0, 8, 8), (0, 4, 4, 8), (2, 0, 4, 4), (0, 2, 2, 4), (1, 0, 2, 2), (0, 1, 1, 2)):
        for y in range(ys, h, dy):
            row = img.crop((0, y, w, y + 1)).tobytes()
            picked = bytearray(len(range(xs, w, dx)) * 3)
            for c in range(3):
                picked[c::3] = row[xs * 3 + c :: dx * 3]
            out += b"\0" + picked
    return bytes(out)


def keep(src, out, part):
    """The first bytes of `src`: a share of the file (a fraction), or `data[:part]` (a count)."""
    data = open(src, "rb").read()
    with open(out, "wb") as f:
        f.write(data[: int(len(data) * part) if isinstance(part, float) else part])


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
