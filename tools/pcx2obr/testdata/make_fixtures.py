#!/usr/bin/env python3
"""Writes PCX pictures made by real encoders into OUTDIR, each with NAME.raw: the
encoder's own decoding of the same file as raw palette indices, and manifest.txt
with one "NAME WIDTH HEIGHT" line per picture."""
import os
import random
import subprocess
import sys

from PIL import Image


def indexed(width, height, seed, colours=256, runs=False):
    rnd = random.Random(seed)
    img = Image.new("P", (width, height))
    if runs:
        # long stretches of one colour, so the encoder writes runs
        data = []
        while len(data) < width * height:
            data += [rnd.randrange(colours)] * rnd.randrange(1, 90)
        data = data[: width * height]
    else:
        data = [rnd.randrange(colours) for _ in range(width * height)]
    img.putdata(data)
    pal = []
    for i in range(256):
        pal += [(i * 7) % 256, (i * 13 + 5) % 256, 255 - i]
    img.putpalette(pal)
    return img


def main(out):
    os.makedirs(out, exist_ok=True)
    made = []

    def save(name, img):
        path = os.path.join(out, name + ".pcx")
        img.save(path, format="PCX")
        made.append(name)
        return path

    save("even", indexed(320, 200, 1, runs=True))
    save("odd", indexed(321, 7, 2, runs=True))      # 322 bytes per line, one padding byte
    save("thin", indexed(1, 700, 3))                # 2 bytes per line
    save("noise", indexed(640, 400, 4))             # data longer than 65,535 bytes
    save("grey", Image.linear_gradient("L").resize((77, 13)))
    # the same picture without the 256-colour palette at the end
    path = save("nopal", indexed(129, 41, 5))
    with open(path, "rb") as f:
        data = f.read()
    assert data[-769] == 12
    with open(path, "wb") as f:
        f.write(data[:-769])

    # ImageMagick's encoder, 8-bit single plane
    path = os.path.join(out, "magick.pcx")
    src = os.path.join(out, "magick-src.png")
    indexed(75, 11, 6, runs=True).save(src)
    subprocess.run(["convert", src, "-type", "Palette", "-depth", "8", path], check=True)
    os.remove(src)
    with open(path, "rb") as f:
        head = f.read(128)
    if head[3] == 8 and head[65] == 1:
        made.append("magick")
    else:
        os.remove(path)

    with open(os.path.join(out, "manifest.txt"), "w") as manifest:
        for name in made:
            img = Image.open(os.path.join(out, name + ".pcx"))
            img.load()
            assert img.mode in ("P", "L"), (name, img.mode)
            with open(os.path.join(out, name + ".raw"), "wb") as f:
                f.write(img.tobytes())
            manifest.write("%s %d %d\n" % (name, img.size[0], img.size[1]))


if __name__ == "__main__":
    main(sys.argv[1])
