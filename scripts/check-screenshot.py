#!/usr/bin/env python3
# Checks a compositor's screenshot of the picture window against what the program drew, for
# scripts/wayland-check.sh: the window must show the program's own pixels, opaque, 1:1.
#
# Usage: check-screenshot.py start|after SCREENSHOT.png SURFACE.ppm
# SURFACE.ppm is the picture window's surface as the program holds it (quadralume_screen_driver).
# "start" also wants the checkerboard of a window that has not run yet; "after" wants the picture of
# the default region in the blue ramp. The screenshot is decoded with ImageMagick's convert.
# Exit status 0 when every check holds; otherwise one line per failed check on stderr, status 1.
import re
import subprocess
import sys

MIN_RING = 50  # shortest edge of the image's white frame that counts as one


class Image:
    def __init__(self, width, height, rgb, alpha=None):
        self.width, self.height, self.rgb, self.alpha = width, height, rgb, alpha

    def row(self, y, x=0, n=None):
        n = self.width - x if n is None else n
        start = (y * self.width + x) * 3
        return self.rgb[start:start + n * 3]

    def pixel(self, x, y):
        return tuple(self.row(y, x, 1))


def read_screenshot(path):
    size = subprocess.run(["convert", path, "-format", "%w %h", "info:"], check=True,
                          capture_output=True, text=True).stdout.split()
    width, height = int(size[0]), int(size[1])
    rgba = subprocess.run(["convert", path, "-depth", "8", "rgba:-"], check=True,
                          capture_output=True).stdout
    if len(rgba) != width * height * 4:
        raise ValueError(f"{path}: convert gave {len(rgba)} bytes for {width} x {height}")
    rgb = bytearray(width * height * 3)
    rgb[0::3], rgb[1::3], rgb[2::3] = rgba[0::4], rgba[1::4], rgba[2::4]
    return Image(width, height, bytes(rgb), rgba[3::4])


def read_ppm(path):
    with open(path, "rb") as f:
        data = f.read()
    fields = data.split(maxsplit=4)
    if len(fields) < 5 or fields[0] != b"P6" or fields[3] != b"255":
        raise ValueError(f"{path}: not an 8-bit binary PPM")
    width, height, pixels = int(fields[1]), int(fields[2]), fields[4]
    if len(pixels) != width * height * 3:
        raise ValueError(f"{path}: {len(pixels)} bytes of pixels for {width} x {height}")
    return Image(width, height, pixels)


def find_ring(image):
    """The one-pixel white frame around the picture: (left, top, width, height), frame included."""
    white = re.compile(rb"(?:\xff\xff\xff)+")
    best = None
    for y in range(image.height):
        for match in white.finditer(image.row(y)):
            x0, x1 = (match.start() + 2) // 3, match.end() // 3  # whole pixels only
            if x1 - x0 >= MIN_RING and (best is None or x1 - x0 > best[2] - best[1]):
                best = (y, x0, x1)
    if best is None:
        return None
    top, x0, x1 = best
    bottom = top
    while bottom + 1 < image.height and image.pixel(x0, bottom + 1) == (255, 255, 255):
        bottom += 1
    width, height = x1 - x0, bottom - top + 1
    if height < MIN_RING:
        return None
    if image.row(bottom, x0, width) != b"\xff" * (3 * width):
        return None
    if any(image.pixel(x1 - 1, y) != (255, 255, 255) for y in range(top, bottom + 1)):
        return None
    return (x0, top, width, height)


def checkerboard_row(width, height, y):
    """Row y (top first) of the checkerboard shown before the first run: 10 x 10 squares of
    0x404040 and black, counted from the bottom-left corner, whose square is black."""
    i = height - 1 - y
    return b"".join(b"\x40\x40\x40" if (i // 10 + j // 10) % 2 else b"\x00\x00\x00"
                    for j in range(width))


def check(mode, shot, surface):
    failures = []
    ring = find_ring(surface)
    if ring is None:
        return ["the program's own surface has no white frame around a picture"]
    shot_ring = find_ring(shot)
    if shot_ring is None:
        see_through = len(shot.alpha) - shot.alpha.count(255)
        if see_through:
            return [f"the screenshot shows no picture in a white frame, and {see_through} of its "
                    "pixels are not opaque (the window reaches the compositor see-through)"]
        return ["the screenshot shows no picture in a white frame (is the window on the output?)"]
    if shot_ring[2:] != ring[2:]:
        return [f"the picture's frame is {shot_ring[2]} x {shot_ring[3]} on the screen but "
                f"{ring[2]} x {ring[3]} in the program (the window is scaled)"]
    dx, dy = shot_ring[0] - ring[0], shot_ring[1] - ring[1]
    if dx < 0 or dy < 0 or dx + surface.width > shot.width or dy + surface.height > shot.height:
        return ["the window's client area lies partly outside the output"]

    # The whole client area, pixel for pixel and opaque.
    differing = transparent = 0
    for y in range(surface.height):
        expected, seen = surface.row(y), shot.row(y + dy, dx, surface.width)
        if seen != expected:
            differing += sum(seen[k:k + 3] != expected[k:k + 3] for k in range(0, len(seen), 3))
        start = (y + dy) * shot.width + dx
        alpha = shot.alpha[start:start + surface.width]
        transparent += surface.width - alpha.count(255)
    if differing:
        failures.append(f"{differing} of {surface.width * surface.height} client pixels on the "
                        "screen differ from the program's surface")
    if transparent:
        failures.append(f"{transparent} client pixels reach the screen not fully opaque")

    # The picture inside the frame, from what the screen shows.
    left, top, width, height = shot_ring[0] + 1, shot_ring[1] + 1, shot_ring[2] - 2, shot_ring[3] - 2
    rows = [shot.row(top + y, left, width) for y in range(height)]
    board = sum(rows[y] == checkerboard_row(width, height, y) for y in range(height))
    if mode == "start":
        if width != height:
            failures.append(f"the picture before the first run is {width} x {height}, not square")
        elif board != height:
            failures.append(f"{height - board} of {height} rows of the picture before the first run "
                            "are not the checkerboard")
    else:
        colors = set()
        blue_ramp = True
        for row in rows:
            for k in range(0, len(row), 3):
                r, g, b = row[k], row[k + 1], row[k + 2]
                colors.add((r, g, b))
                blue_ramp = blue_ramp and r <= g <= b
        middle = shot.pixel(left + width // 2, top + height // 2)
        if board > height // 10:
            failures.append(f"{board} of {height} rows of the picture after the run are still the "
                            "checkerboard")
        if len(colors) < 100:
            failures.append(f"the picture after the run has only {len(colors)} colours")
        if not blue_ramp:
            failures.append("the picture after the run has colours outside the blue ramp")
        if middle != (0, 0, 0):
            failures.append(f"the middle of the picture (the point 0, inside the set) is {middle}, "
                            "not black")
    return failures


def main():
    if len(sys.argv) != 4 or sys.argv[1] not in ("start", "after"):
        print(__doc__ or "usage: check-screenshot.py start|after SCREENSHOT.png SURFACE.ppm",
              file=sys.stderr)
        return 2
    try:
        failures = check(sys.argv[1], read_screenshot(sys.argv[2]), read_ppm(sys.argv[3]))
    except (OSError, ValueError, subprocess.CalledProcessError) as error:
        failures = [str(error)]
    for failure in failures:
        print(failure, file=sys.stderr)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
