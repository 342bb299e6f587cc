"""Every CP437 code as the terminal shows it, in a UTF-8 locale (the PC
glyph) and without one (line drawing and ASCII stand-ins); the PC colours as
the terminal receives them."""

import unicodedata

from harness import Session, check, styled_rows

# The PC glyphs of codes 1-31 and 127; Python's cp437 codec gives the
# control characters themselves there.
CONTROL_GLYPHS = "\u263a\u263b\u2665\u2666\u2663\u2660\u2022\u25d8\u25cb\u25d9\u2642\u2640" \
                 "\u266a\u266b\u263c\u25ba\u25c4\u2195\u203c\u00b6\u00a7\u25ac\u21a8\u2191" \
                 "\u2193\u2192\u2190\u221f\u2194\u25b2\u25bc"


def pc_glyph(code):
    if code == 0:
        return " "
    if code < 32:
        return CONTROL_GLYPHS[code - 1]
    if code == 127:
        return "\u2302"
    return bytes([code]).decode("cp437")


PC_TO_ANSI = [0, 4, 2, 6, 1, 5, 3, 7]


def glyph_screen(s):
    s.clear()
    s.shell(s.probe + " glyphs")
    s.wait_row(12, "K")
    return styled_rows(s)


def probe_session(ctx, name, **kw):
    s = Session(ctx.korvel, name=name, **kw)
    s.probe = ctx.probe
    return s


def test_all_256_glyphs_utf8(ctx):
    with probe_session(ctx, "glyphs-utf8") as s:
        rows = glyph_screen(s)
        for code in range(256):
            ch, style = rows[code // 32][code % 32]
            check(ch == pc_glyph(code), "code %d shown as %r (U+%04X), want %r"
                  % (code, ch, ord(ch), pc_glyph(code)))
            check(not style["charset"], "code %d not through line drawing" % code)
        s.send("q")
        s.wait_prompt()


# Box drawing as the VT100 line-drawing set draws it (the letter that selects
# the shape there), for a terminal without UTF-8.
LINE = {"hline": "q", "vline": "x", "ul": "l", "ur": "k", "ll": "m", "lr": "j",
        "ltee": "t", "rtee": "u", "ttee": "w", "btee": "v", "plus": "n"}
BOX = {
    179: "vline", 180: "rtee", 181: "rtee", 182: "rtee", 183: "ur", 184: "ur", 185: "rtee",
    186: "vline", 187: "ur", 188: "lr", 189: "lr", 190: "lr", 191: "ur", 192: "ll", 193: "btee",
    194: "ttee", 195: "ltee", 196: "hline", 197: "plus", 198: "ltee", 199: "ltee", 200: "ll",
    201: "ul", 202: "btee", 203: "ttee", 204: "ltee", 205: "hline", 206: "plus", 207: "btee",
    208: "btee", 209: "ttee", 210: "ttee", 211: "ll", 212: "ll", 213: "ul", 214: "ul",
    215: "plus", 216: "plus", 217: "lr", 218: "ul",
}
BLOCKS = {176: "h", 177: "a", 178: "a", 219: "0", 220: "0", 221: "0", 222: "0", 223: "0"}


def test_line_drawing_without_utf8(ctx):
    for term in ("tmux-256color", "linux"):
        with probe_session(ctx, "glyphs-c-" + term, term=term, lang="C") as s:
            rows = glyph_screen(s)
            for code in range(256):
                row = rows[code // 32]
                # A blank at the end of a row may reach tmux as an erase.
                ch, style = row[code % 32] if code % 32 < len(row) else (" ", {"charset": False})
                check(ord(ch) < 128, "code %d reached the terminal as %r" % (code, ch))
                if code in BOX or code in BLOCKS:
                    want = LINE[BOX[code]] if code in BOX else BLOCKS[code]
                    check(style["charset"] and ch == want,
                          "code %d: %r (line drawing %s), want line drawing %r"
                          % (code, ch, style["charset"], want))
                elif 32 <= code < 127:
                    check(ch == chr(code) and not style["charset"], "code %d as itself" % code)
                else:
                    # An accented letter stands in as its letter.
                    plain = unicodedata.normalize("NFD", pc_glyph(code))[0]
                    if code >= 128 and plain.isascii() and plain.isalpha():
                        check(ch == plain and not style["charset"],
                              "code %d as %r, want %r" % (code, ch, plain))
            s.send("q")
            s.wait_prompt()


def test_colours_in_pc_order(ctx):
    cases = [
        ("tmux-256color", "", "16"),
        ("xterm-256color", "", "16"),
        ("linux", "", "8"),
        ("tmux-256color", "NO_COLOR=1", "mono"),
    ]
    for term, env, kind in cases:
        with probe_session(ctx, "colours-" + term + kind, term=term,
                           extra_env=dict([env.split("=")]) if env else None) as s:
            rows = glyph_screen(s)
            for fg in range(16):
                ch, st = rows[9][fg * 2]
                check(ch == "X", "row 10 column %d" % (fg * 2 + 1))
                if kind == "16":
                    want = {"fg": PC_TO_ANSI[fg & 7] + (fg & 8), "bg": 0, "bold": False}
                elif kind == "8" and fg in (0, 8):
                    # With 64 pairs, black (and dark grey, black made bold)
                    # on black has to share the terminal's default pair.
                    continue
                elif kind == "8":
                    want = {"fg": PC_TO_ANSI[fg & 7], "bg": 0, "bold": fg >= 8}
                else:
                    want = {"fg": None, "bg": None, "bold": fg >= 8}
                got = {k: st[k] for k in want}
                check(got == want, "%s %s: foreground %d shown as %s, want %s"
                      % (term, kind, fg, got, want))
            for bg in range(8):
                for row, letter, fg in ((10, "B", 15), (12, "R", 0)):
                    ch, st = rows[row][bg * 2]
                    check(ch == letter, "row %d column %d" % (row + 1, bg * 2 + 1))
                    if kind == "mono":
                        # Without colours: dark on light is reverse video.
                        want = {"reverse": fg == 0 and bg != 0, "bold": fg >= 8}
                    elif kind == "8" and fg == 0 and bg == 0:
                        continue
                    else:
                        want = {"fg": PC_TO_ANSI[fg & 7] + (fg & 8 if kind == "16" else 0),
                                "bg": PC_TO_ANSI[bg], "reverse": False}
                    got = {k: st[k] for k in want}
                    check(got == want, "%s %s: %d on %d shown as %s, want %s"
                          % (term, kind, fg, bg, got, want))
            ch, st = rows[11][0]
            check(ch == "K" and st["blink"], "blinking on %s %s: %s" % (term, kind, st))
            s.send("q")
            s.wait_prompt()


def selection_log(codes):
    """A log whose lines 5 to 13 carry the codes at positions 54-76, where
    the selection screen previews them."""
    filler = b" 20CW  05-Jan-03 12:34    1  Q1ABC          599  599 "
    assert len(filler) == 53
    codes = list(codes) + [32] * (9 * 23 - len(codes))
    lines = [filler + b"ANNA"] * 4
    lines += [filler + bytes(codes[i * 23:(i + 1) * 23]) for i in range(9)]
    lines += [filler + b"ANNA"] * 2
    return b"\r\n".join(lines) + b"\r\n", codes


def test_log_bytes_on_selection_screen(ctx):
    # Every code a log line can hold (CR ends a line, 0x1A the log) shown by
    # the real program, in two logs of 207 preview cells each.
    codes = [c for c in range(256) if c not in (13, 26)]
    with probe_session(ctx, "glyphs-selection") as s:
        s.clear()
        s.start_korvel()
        for n, part in enumerate((codes[:207], codes[207:])):
            data, shown = selection_log(part)
            s.write("g%d.DAT" % n, data)
            s.wait_row(16, "       *** Empty filename means QUIT! ***")
            s.send("F4")
            s.wait_row(19, "Input filename [.dat will be added]: ", prefix=True)
            s.type("g%d" % n)
            s.send("Enter")
            s.wait_row(20, "Output filename [.adi will be added]: ", prefix=True)
            s.type("out")
            s.send("Enter")
            s.wait_row(12, " Select start position [>=54]: ", prefix=True)
            rows = s.capture().split("\n")
            for i in range(9):
                row = rows[13 + i].ljust(80)
                for j in range(23):
                    code = shown[i * 23 + j]
                    check(row[55 + j] == pc_glyph(code),
                          "code %d on row %d column %d shown as %r, want %r"
                          % (code, 14 + i, 56 + j, row[55 + j], pc_glyph(code)))
            # 0 goes back to the menu.
            s.type("0")
            s.send("Enter")
        s.wait_row(16, "       *** Empty filename means QUIT! ***")
        s.send("F6")
        s.wait_prompt()
        check(s.last_status() == 0, "exit status 0")
