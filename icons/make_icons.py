#!/usr/bin/env python3
"""Rebuilds every image in this folder from logo-mark.svg.

    icons/make_icons.py          (needs rsvg-convert: Debian librsvg2-bin)

rsvg-convert draws; this script only composes the SVG it is given, packs PNGs
into the .icns and .ico containers and unpacks two PNGs into raw RGBA pixels
for the executable. The output is committed, so the build needs neither tool.
Running it again over unchanged artwork gives the same bytes.
"""

import re
import struct
import subprocess
import sys
import zlib
from pathlib import Path

HERE = Path(__file__).resolve().parent
MARK_WIDTH, MARK_HEIGHT = 290, 272


def mark_shapes(fill: str) -> str:
    """The inside of the mark's <g id="mark"> with its fill replaced."""
    svg = (HERE / "logo-mark.svg").read_text(encoding="utf-8")
    match = re.search(r'<g id="mark" fill="[^"]*">(.*?)</g>', svg, re.S)
    if not match:
        sys.exit("logo-mark.svg: no <g id=\"mark\"> group")
    return f'<g fill="{fill}">{match.group(1)}</g>'


def placed_mark(fill: str, x: float, y: float, width: float) -> str:
    """The mark scaled to `width`, aspect kept, top-left corner at (x, y)."""
    height = width * MARK_HEIGHT / MARK_WIDTH
    return (f'<svg x="{x:g}" y="{y:g}" width="{width:g}" height="{height:g}" '
            f'viewBox="0 0 {MARK_WIDTH} {MARK_HEIGHT}">{mark_shapes(fill)}</svg>')


def app_icon_svg() -> str:
    """Application icon: the gold mark on a dark rounded square."""
    size, mark_width = 256, 176
    mark_height = mark_width * MARK_HEIGHT / MARK_WIDTH
    return (f'<svg xmlns="http://www.w3.org/2000/svg" width="{size}" height="{size}" '
            f'viewBox="0 0 {size} {size}">'
            '<rect x="8" y="8" width="240" height="240" rx="54" fill="#0a0a0b" '
            'stroke="#2a2a2e" stroke-width="4"/>'
            f'{placed_mark("#D4A843", (size - mark_width) / 2, (size - mark_height) / 2, mark_width)}'
            '</svg>')


def tray_icon_svg() -> str:
    """Tray glyph: the mark in black; the desktop recolours it by its alpha."""
    size, mark_width = 44, 42
    mark_height = mark_width * MARK_HEIGHT / MARK_WIDTH
    return (f'<svg xmlns="http://www.w3.org/2000/svg" width="{size}" height="{size}" '
            f'viewBox="0 0 {size} {size}">'
            f'{placed_mark("#000000", (size - mark_width) / 2, (size - mark_height) / 2, mark_width)}'
            '</svg>')


SYMBOLIC_SIZE, SYMBOLIC_MARK_HEIGHT = 16, 14  # the mark's flat top and bottom on whole pixels
# Ring and bars 2 px thick at 16 px (1.4 px when merely scaled): panels draw
# tray icons at 16 px, where thinner lines are all blur and read faintly.
SYMBOLIC_STROKE = 2.0


def thickened_mark(stroke_units: float) -> str:
    """The mark's shapes with the ring and the chevron's bars `stroke_units`
    thick (they are 28 in the artwork) and the dot grown alike, for a small
    rendition. The ring's inner edge is its outer one scaled about the
    centre, so the inner subpath is scaled to the new thickness."""
    shapes = mark_shapes("#bebebe")
    cx, cy = MARK_WIDTH / 2, MARK_HEIGHT / 2
    outer_d = re.search(r' d="([^"]*)"', shapes).group(1)
    outer, inner, _ = outer_d.split("Z")
    factor = (cy - stroke_units) / (cy - 28)

    def scale(match: re.Match) -> str:
        x, y = float(match.group(1)), float(match.group(2))
        return f"{cx + (x - cx) * factor:.2f} {cy + (y - cy) * factor:.2f}"

    inner = re.sub(r"(-?[\d.]+) (-?[\d.]+)", scale, inner)
    shapes = shapes.replace(outer_d, f"{outer}Z{inner}Z")

    def bar(match: re.Match) -> str:
        y, width, height = float(match.group(1)), match.group(2), float(match.group(3))
        return (f'y="{y - (stroke_units - height) / 2:g}" width="{width}" height="{stroke_units:g}" '
                f'rx="{stroke_units / 2:g}"')

    shapes = re.sub(r'y="([\d.]+)" width="([\d.]+)" height="([\d.]+)" rx="[\d.]+"', bar, shapes)
    return shapes.replace('r="18"', f'r="{18 + (stroke_units - 28) / 2:g}"')


def tray_symbolic_svg() -> str:
    """Tray glyph as a symbolic icon, 16 x 16, drawn for that size: every
    shape a path, rect or circle with a plain fill, which the icon theme's
    symbolic loader replaces with the panel's foreground colour (the
    half-transparent bar keeps its opacity)."""
    scale = SYMBOLIC_MARK_HEIGHT / MARK_HEIGHT
    width = MARK_WIDTH * scale
    stroke_units = SYMBOLIC_STROKE / scale
    return (f'<svg xmlns="http://www.w3.org/2000/svg" width="{SYMBOLIC_SIZE}" height="{SYMBOLIC_SIZE}" '
            f'viewBox="0 0 {SYMBOLIC_SIZE} {SYMBOLIC_SIZE}">'
            f'<svg x="{(SYMBOLIC_SIZE - width) / 2:g}" y="{(SYMBOLIC_SIZE - SYMBOLIC_MARK_HEIGHT) / 2:g}" '
            f'width="{width:g}" height="{SYMBOLIC_MARK_HEIGHT:g}" viewBox="0 0 {MARK_WIDTH} {MARK_HEIGHT}">'
            f'{thickened_mark(stroke_units)}</svg></svg>\n')


def render(svg: str, size: int) -> bytes:
    result = subprocess.run(
        ["rsvg-convert", "--width", str(size), "--height", str(size), "--format", "png"],
        input=svg.encode("utf-8"), capture_output=True, check=True)
    return result.stdout


def png_chunks(png: bytes):
    if png[:8] != b"\x89PNG\r\n\x1a\n":
        sys.exit("rsvg-convert did not write a PNG")
    pos = 8
    while pos < len(png):
        (length,) = struct.unpack(">I", png[pos:pos + 4])
        kind = png[pos + 4:pos + 8]
        yield kind, png[pos + 8:pos + 8 + length]
        pos += 12 + length


def png_to_rgba(png: bytes) -> tuple[int, int, bytes]:
    """Decodes an 8-bit RGBA, non-interlaced PNG (what rsvg-convert writes)."""
    chunks = list(png_chunks(png))
    width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", chunks[0][1])
    if (depth, colour, interlace) != (8, 6, 0):
        sys.exit(f"unexpected PNG form: depth {depth}, colour type {colour}, interlace {interlace}")
    data = zlib.decompress(b"".join(body for kind, body in chunks if kind == b"IDAT"))
    stride, bpp = width * 4, 4
    rows, previous, pos = [], bytearray(stride), 0
    for _ in range(height):
        kind, row = data[pos], bytearray(data[pos + 1:pos + 1 + stride])
        pos += 1 + stride
        for i in range(stride):
            left = row[i - bpp] if i >= bpp else 0
            up = previous[i]
            up_left = previous[i - bpp] if i >= bpp else 0
            if kind == 1:
                row[i] = (row[i] + left) & 0xFF
            elif kind == 2:
                row[i] = (row[i] + up) & 0xFF
            elif kind == 3:
                row[i] = (row[i] + (left + up) // 2) & 0xFF
            elif kind == 4:
                p = left + up - up_left
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - up_left)
                predictor = left if pa <= pb and pa <= pc else (up if pb <= pc else up_left)
                row[i] = (row[i] + predictor) & 0xFF
        rows.append(bytes(row))
        previous = row
    return width, height, b"".join(rows)


def icns(entries: list[tuple[bytes, bytes]]) -> bytes:
    """Apple icon container: 'icns', total length, then (type, length, PNG) entries."""
    body = b"".join(kind + struct.pack(">I", 8 + len(png)) + png for kind, png in entries)
    return b"icns" + struct.pack(">I", 8 + len(body)) + body


def ico(images: list[tuple[int, bytes]]) -> bytes:
    """Windows icon container with PNG-compressed entries."""
    header = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    directory, data = b"", b""
    for size, png in images:
        side = 0 if size >= 256 else size  # 0 stands for 256
        directory += struct.pack("<BBBBHHII", side, side, 0, 0, 1, 32, len(png), offset + len(data))
        data += png
    return header + directory + data


def write(name: str, content: bytes) -> None:
    (HERE / name).write_bytes(content)
    print(f"icons/{name}: {len(content)} bytes")


def main() -> None:
    app = app_icon_svg()
    sizes = {size: render(app, size) for size in (16, 24, 32, 48, 64, 128, 256, 512)}
    write("32x32.png", sizes[32])
    write("128x128.png", sizes[128])
    write("128x128@2x.png", sizes[256])  # also the executable's application icon
    write("icon.icns", icns([(b"icp4", sizes[16]), (b"icp5", sizes[32]), (b"ic07", sizes[128]),
                             (b"ic08", sizes[256]), (b"ic09", sizes[512])]))
    write("icon.ico", ico([(size, sizes[size]) for size in (16, 24, 32, 48, 64, 256)]))

    width, height, pixels = png_to_rgba(sizes[32])
    assert (width, height) == (32, 32)
    write("window-icon-32x32.rgba", pixels)

    write("ferrowatch-tray-symbolic.svg", tray_symbolic_svg().encode("utf-8"))

    tray_png = render(tray_icon_svg(), 44)
    write("tray-icon-44x44.png", tray_png)
    width, height, pixels = png_to_rgba(tray_png)
    assert (width, height) == (44, 44)
    # Only the alpha channel carries the glyph: colour is black everywhere,
    # including fully transparent pixels.
    write("tray-icon-44x44.rgba", bytes(0 if i % 4 != 3 else b for i, b in enumerate(pixels)))


if __name__ == "__main__":
    main()
