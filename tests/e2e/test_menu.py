"""The main menu on real terminals: text, colours as the terminal receives
them, the cursor, and F6 leaving the menu on the terminal."""

import logs
from harness import Session, check, expect_rows, styled_rows

# PC palette number -> the colour number a terminal is sent (ANSI order:
# red and blue trade places with each other, cyan with brown/yellow).
PC_TO_ANSI = [0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15]


def open_menu(s, env=""):
    s.clear()
    s.start_korvel(env=env)
    s.wait_row(16, logs.MENU[15])


def check_menu_text(s):
    rows = s.rows()
    expect_rows(rows, logs.MENU + [""] * 9, what="menu")
    check(s.cursor() == (18, 1), "cursor at row 18, column 1, not %s" % (s.cursor(),))


def check_menu_colours(s, colour_of):
    """colour_of(pc_colour) -> the style expected for text in that colour."""
    rows = styled_rows(s)
    for r in range(1, 26):
        text = logs.MENU[r - 1] if r <= len(logs.MENU) else ""
        fg = logs.MENU_COLOURS[r - 1] if r <= len(logs.MENU_COLOURS) else None
        cells = rows[r - 1]
        check(len(cells) >= len(text), "row %d has %d cells" % (r, len(cells)))
        # Blanks may reach the terminal as erased cells (the terminal erases
        # in the current background, and tmux leaves trailing ones out): for
        # them only the background counts.
        for c in range(1, min(80, len(cells)) + 1):
            ch, style = cells[c - 1]
            pc = fg if (fg is not None and c <= len(text)) else 7
            want = colour_of(pc)
            if ch == " ":
                want = {k: v for k, v in want.items() if k in ("bg", "reverse")}
            got = {k: style[k] for k in want}
            check(got == want, "row %d column %d (%r): %s, want %s" % (r, c, ch, got, want))


def sixteen_colours(pc):
    return {"fg": PC_TO_ANSI[pc], "bg": 0, "bold": False, "blink": False}


def eight_colours(pc):
    return {"fg": PC_TO_ANSI[pc & 7], "bg": 0, "bold": pc >= 8, "blink": False}


def monochrome(pc):
    return {"fg": None, "bg": None, "bold": pc >= 8, "reverse": False}


def test_menu_at_start(ctx):
    for term in ("tmux-256color", "screen-256color", "xterm-256color"):
        with Session(ctx.korvel, term=term, name="menu-" + term) as s:
            open_menu(s)
            check_menu_text(s)
            check_menu_colours(s, sixteen_colours)


def test_menu_eight_colours_and_monochrome(ctx):
    cases = [
        ("linux", "", eight_colours),        # bright foregrounds as bold
        ("tmux-256color", "NO_COLOR=1", monochrome),
        ("vt100", "", monochrome),           # a terminal without colours
    ]
    for term, env, colour_of in cases:
        with Session(ctx.korvel, term=term, name="menu-mono-" + term) as s:
            open_menu(s, env)
            check_menu_text(s)
            check_menu_colours(s, colour_of)
    # An empty NO_COLOR does not count.
    with Session(ctx.korvel, name="menu-empty-no-color") as s:
        open_menu(s, "NO_COLOR=")
        check_menu_colours(s, sixteen_colours)


def test_f6_leaves_menu_and_prompt(ctx):
    # With an alternate screen the shell's screen comes back, the typed
    # command on row 1, and the menu rows follow it. Without one (linux) the
    # drawing is cleared away and the rows start at the top.
    for term, first in (("tmux-256color", 2), ("linux", 1)):
        with Session(ctx.korvel, term=term, name="f6-" + term) as s:
            before = s.stty()
            open_menu(s)
            s.send("F6")
            s.wait_prompt()
            rows = s.rows()
            # The menu rows down to the cursor's row, once, then the prompt.
            expect_rows(rows, logs.MENU + ["", ""], first=first, what="pane after F6 (%s)" % term)
            prompt = rows[first - 1 + 18]
            check(prompt.startswith("e2e$"), "prompt right below the menu: %r" % prompt)
            check(sum(r == logs.MENU[0] for r in rows) == 1, "the menu is shown once")
            check(s.last_status() == 0, "exit status 0 after F6")
            check(s.stty().split()[0] == before.split()[0], "terminal modes as before")
            # The shell echoes what is typed again.
            s.type("echo typed-back")
            s.wait_text("e2e$ echo typed-back")
