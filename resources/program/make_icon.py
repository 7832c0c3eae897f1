#!/usr/bin/env python3
"""Draws the program icon (resources/program/zolva.ico): a white "Z" on a rounded teal square,
at 16, 32 and 48 pixels, 32-bit images with alpha. Run it again after changing the drawing;
the .ico is committed so that builds need nothing beyond the resource compiler."""
import struct
import sys

SIZES = (16, 32, 48)
SAMPLES = 4  # supersampling per axis for smooth edges


def inside_rounded_square(x, y):
    # Unit coordinates 0..1; corner radius 0.2, a 0.04 margin.
    m, r = 0.04, 0.2
    lo, hi = m + r, 1 - m - r
    cx = min(max(x, lo), hi)
    cy = min(max(y, lo), hi)
    return (x - cx) ** 2 + (y - cy) ** 2 <= r * r and m <= x <= 1 - m and m <= y <= 1 - m


def inside_z(x, y):
    # Top bar, bottom bar and a stroke between the top right and the bottom left (y grows down).
    left, right, top, bottom, bar = 0.24, 0.76, 0.22, 0.78, 0.13
    if left <= x <= right and (top <= y <= top + bar or bottom - bar <= y <= bottom):
        return True
    ax, ay, bx, by = right, top + bar, left, bottom - bar
    dx, dy = bx - ax, by - ay
    t = max(0.0, min(1.0, ((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy)))
    return (x - ax - t * dx) ** 2 + (y - ay - t * dy) ** 2 <= 0.075 ** 2 and left <= x <= right


def pixel(size, px, py):
    colour = [0.0, 0.0, 0.0]
    alpha = 0.0
    for sy in range(SAMPLES):
        for sx in range(SAMPLES):
            x = (px + (sx + 0.5) / SAMPLES) / size
            y = (py + (sy + 0.5) / SAMPLES) / size
            if not inside_rounded_square(x, y):
                continue
            alpha += 1
            if inside_z(x, y):
                rgb = (255, 255, 255)
            else:
                # Teal, slightly darker towards the bottom.
                shade = 1.0 - 0.25 * y
                rgb = (18 * shade, 140 * shade, 150 * shade)
            for i in range(3):
                colour[i] += rgb[i]
    n = SAMPLES * SAMPLES
    if alpha == 0:
        return (0, 0, 0, 0)
    r, g, b = (int(round(c / alpha)) for c in colour)
    return (b, g, r, int(round(255 * alpha / n)))


def image(size):
    # A DIB: header with doubled height (colour rows, then the AND mask), rows bottom-up.
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    rows = []
    for py in reversed(range(size)):
        rows.append(b"".join(bytes(pixel(size, px, py)) for px in range(size)))
    mask_stride = ((size + 31) // 32) * 4
    mask = bytes(mask_stride * size)  # alpha decides; the mask keeps everything
    return header + b"".join(rows) + mask


def main(path):
    images = [image(size) for size in SIZES]
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for size, data in zip(SIZES, images):
        dim = 0 if size >= 256 else size
        out += struct.pack("<BBBBHHII", dim, dim, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    out += b"".join(images)
    with open(path, "wb") as f:
        f.write(out)


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "zolva.ico")
