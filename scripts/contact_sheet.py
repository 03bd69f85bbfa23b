#!/usr/bin/env python3
"""contact_sheet.py SHOTS_DIR OUT_DIR [--every SECONDS] [--columns N]

Picks, from a run's series of frames (frame-NNNNNN.png, in order), one frame
for each new screen: a frame is kept once the picture has settled (the next
frame is nearly the same, so no fade or slide is half way) and differs
enough from the last frame kept (a scene change, a close-up opening or
closing, a portrait coming in). Typing text and small moves do not count.
The kept frames are shrunk and laid out in pages of a contact sheet,
OUT_DIR/sheet-NN.png, each with its game time under it (the frame number
over 60 frames a second), and their names listed in OUT_DIR/kept.txt.
"""
import argparse
import os
import sys

from PIL import Image, ImageDraw

THUMB = (80, 142)  # for comparing frames
CELL = (160, 284)  # a frame on the sheet
LABEL_H = 22
CHANNEL_STEP = 28  # a pixel differs when a channel moves more than this
STILL_STEP = 6  # finer, for a screen at rest: a slow fade moves every pixel a little
SETTLED = 0.03  # at most this share of pixels moves between two frames of a still screen (a line of text typing)
NEW_SCREEN = 0.12  # at least this share differs from the last frame kept


def thumb(path):
    with Image.open(path) as im:
        return im.convert("RGB").resize(THUMB, Image.BILINEAR).tobytes()


def difference(a, b, step=CHANNEL_STEP):
    moved = 0
    for i in range(0, len(a), 3):
        if abs(a[i] - b[i]) > step or abs(a[i + 1] - b[i + 1]) > step or abs(a[i + 2] - b[i + 2]) > step:
            moved += 1
    return moved / (len(a) // 3)


def pick(frames):
    thumbs = [thumb(f) for f in frames]
    kept = []
    last = None
    for i, t in enumerate(thumbs):
        following = thumbs[i + 1] if i + 1 < len(thumbs) else t
        if difference(t, following, STILL_STEP) > SETTLED:
            continue
        if last is None or difference(t, last) >= NEW_SCREEN:
            kept.append(frames[i])
            last = t
    return kept


def frame_seconds(path):
    digits = "".join(c for c in os.path.basename(path) if c.isdigit())
    return int(digits) / 60.0 if digits else 0.0


def write_sheets(kept, out, columns, rows_per_page):
    per_page = columns * rows_per_page
    pages = []
    for start in range(0, len(kept), per_page):
        chunk = kept[start:start + per_page]
        rows = (len(chunk) + columns - 1) // columns
        sheet = Image.new("RGB", (columns * CELL[0], rows * (CELL[1] + LABEL_H)), (40, 40, 40))
        draw = ImageDraw.Draw(sheet)
        for n, path in enumerate(chunk):
            x, y = (n % columns) * CELL[0], (n // columns) * (CELL[1] + LABEL_H)
            with Image.open(path) as im:
                sheet.paste(im.convert("RGB").resize(CELL, Image.LANCZOS), (x, y))
            draw.text((x + 4, y + CELL[1] + 4), "%d  %.1f s" % (start + n + 1, frame_seconds(path)),
                      fill=(230, 230, 230))
        name = os.path.join(out, "sheet-%02d.png" % (len(pages) + 1))
        sheet.save(name)
        pages.append(name)
    return pages


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("shots")
    parser.add_argument("out")
    parser.add_argument("--columns", type=int, default=8)
    parser.add_argument("--rows", type=int, default=5, help="rows a page")
    args = parser.parse_args()
    frames = sorted(os.path.join(args.shots, f) for f in os.listdir(args.shots) if f.endswith(".png"))
    if not frames:
        sys.exit("no frames in " + args.shots)
    os.makedirs(args.out, exist_ok=True)
    for old in os.listdir(args.out):
        if old.startswith("sheet-") and old.endswith(".png"):
            os.remove(os.path.join(args.out, old))
    kept = pick(frames)
    with open(os.path.join(args.out, "kept.txt"), "w") as listing:
        for n, path in enumerate(kept):
            listing.write("%d %.2f %s\n" % (n + 1, frame_seconds(path), path))
    pages = write_sheets(kept, args.out, args.columns, args.rows)
    print("%d of %d frames kept, %d pages: %s" % (len(kept), len(frames), len(pages), " ".join(pages)))


if __name__ == "__main__":
    main()
