#!/usr/bin/env python3
"""Renders a terminal screen, as `tmux capture-pane -e -p` prints it, to a
PNG picture drawn with the Unifont bitmaps (package unifont).

    term-shot.py CAPTURE.txt OUT.png COLUMNS ROWS [CURSOR_X CURSOR_Y]

Bold, underline, reverse and the eight ANSI foreground colours are drawn;
a wide character takes two cells as in the terminal; the cursor, when
given, is a bar under its cell."""
import re
import struct
import sys
import zlib

HEX_FILES = ["/usr/share/unifont/unifont_jp.hex", "/usr/share/unifont/unifont.hex"]
CELL_W, CELL_H = 8, 16
BACKGROUND = (0, 0, 0)
FOREGROUND = (0xAA, 0xAA, 0xAA)
BOLD = (0xFF, 0xFF, 0xFF)
ANSI = [(0, 0, 0), (0xCD, 0x31, 0x31), (0x0D, 0xBC, 0x79), (0xE5, 0xE5, 0x10),
        (0x5B, 0x7B, 0xFF), (0xBC, 0x3F, 0xBC), (0x11, 0xA8, 0xCD), (0xE5, 0xE5, 0xE5)]


def load_glyphs():
    glyphs = {}
    for path in reversed(HEX_FILES):  # the first file wins
        try:
            with open(path) as f:
                for line in f:
                    code, bits = line.strip().split(":")
                    glyphs[int(code, 16)] = bits
        except OSError:
            pass
    return glyphs


def cells_of(text, cols, rows):
    """The screen as rows of cells: (char or None for a wide char's second
    half, foreground, bold, underline, reverse)."""
    screen = []
    state = {"fg": None, "bold": False, "ul": False, "rev": False}
    for line in text.split("\n")[:rows]:
        row = []
        for part in re.split(r"(\x1b\[[0-9;]*m)", line):
            if part.startswith("\x1b["):
                params = [int(p) if p else 0 for p in part[2:-1].split(";")]
                for p in params:
                    if p == 0:
                        state = {"fg": None, "bold": False, "ul": False, "rev": False}
                    elif p == 1:
                        state["bold"] = True
                    elif p == 4:
                        state["ul"] = True
                    elif p == 7:
                        state["rev"] = True
                    elif p in (22,):
                        state["bold"] = False
                    elif p == 24:
                        state["ul"] = False
                    elif p == 27:
                        state["rev"] = False
                    elif 30 <= p <= 37:
                        state["fg"] = p - 30
                    elif p == 39:
                        state["fg"] = None
                continue
            part = re.sub(r"\x1b[^m]*m?", "", part)
            for ch in part:
                row.append((ch, dict(state)))
        screen.append(row)
    while len(screen) < rows:
        screen.append([])
    return screen


def render(text, cols, rows, glyphs, cursor=None):
    width, height = cols * CELL_W, rows * CELL_H
    pixels = [[BACKGROUND] * width for _ in range(height)]
    for y, row in enumerate(cells_of(text, cols, rows)):
        x = 0
        for ch, st in row:
            bits = glyphs.get(ord(ch), glyphs.get(ord("?")))
            wide = len(bits) == 64
            w = 2 if wide else 1
            if x + w > cols:
                break
            fg = ANSI[st["fg"]] if st["fg"] is not None else (BOLD if st["bold"] else FOREGROUND)
            bg = BACKGROUND
            if st["rev"]:
                fg, bg = (BACKGROUND, fg)
            gw = 16 if wide else 8
            for r in range(CELL_H):
                word = int(bits[r * gw // 4:(r + 1) * gw // 4], 16)
                for c in range(gw):
                    on = word & (1 << (gw - 1 - c)) or (st["ul"] and r == CELL_H - 1)
                    pixels[y * CELL_H + r][x * CELL_W + c] = fg if on else bg
            x += w
    if cursor is not None and cursor[0] < cols and cursor[1] < rows:
        for r in (CELL_H - 2, CELL_H - 1):
            for c in range(CELL_W):
                pixels[cursor[1] * CELL_H + r][cursor[0] * CELL_W + c] = BOLD
    return width, height, pixels


def write_png(path, width, height, pixels):
    raw = b"".join(b"\0" + bytes(v for p in row for v in p) for row in pixels)

    def chunk(kind, data):
        c = struct.pack(">I", len(data)) + kind + data
        return c + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)))
        f.write(chunk(b"IDAT", zlib.compress(raw, 9)))
        f.write(chunk(b"IEND", b""))


def main():
    if len(sys.argv) not in (5, 7):
        sys.exit(__doc__)
    with open(sys.argv[1], encoding="utf-8", errors="replace") as f:
        text = f.read()
    cols, rows = int(sys.argv[3]), int(sys.argv[4])
    cursor = (int(sys.argv[5]), int(sys.argv[6])) if len(sys.argv) == 7 else None
    write_png(sys.argv[2], *render(text, cols, rows, load_glyphs(), cursor))


if __name__ == "__main__":
    main()
