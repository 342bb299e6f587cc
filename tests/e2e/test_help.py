"""The help viewer with real keys: paging, the end, the key summary, the
watch and what it costs, Esc back to the menu exactly as at start."""

import os
import re
import shutil
import tempfile

import logs
from harness import Session, check, expect_rows, idle_cpu_share, styled_rows
from test_menu import check_menu_colours, check_menu_text, sixteen_colours

TITLE = " " * 29 + " KORVEL v. 1.6. Help"
STATUS = "  F1 Help for help" + " " * 41 + "ESC=Return to KORVEL"


def help_lines(data):
    """The help file's lines as the viewer reads them (CR ends a line, an LF
    after it belongs to the line end, Ctrl-Z ends the text)."""
    data = data.split(b"\x1a")[0]
    lines = data.replace(b"\r\n", b"\r").split(b"\r")
    if lines and lines[-1] == b"":
        lines.pop()
    return [l.decode("cp437") for l in lines]


def window(lines, first):
    """Rows 2-24 with file line `first` (1-based) on row 2."""
    return [(lines[i - 1][:79] if i <= len(lines) else "") for i in range(first, first + 23)]


def test_help_viewer_keys(ctx):
    src = os.path.join(ctx.source, "korvel.hlp")
    lines = help_lines(open(src, "rb").read())
    check(len(lines) > 60, "the help file is longer than two pages")
    with Session(ctx.korvel, name="help") as s:
        shutil.copy(src, s.path("korvel.hlp"))
        s.clear()
        s.start_korvel()
        s.wait_row(16, logs.MENU[15])
        s.send("F10")
        s.wait_row(25, STATUS)
        rows = s.rows()
        expect_rows(rows, [TITLE] + window(lines, 1) + [STATUS], what="help at its start")
        styled = styled_rows(s)
        # Scheme 1: bright white on blue, the bars blue on light grey.
        check(all((st["fg"], st["bg"]) == (4, 7) for _, st in styled[0][:80]), "title bar colours")
        check(all(st["bg"] == 4 for _, st in styled[1][:79]), "text on blue")
        check(all(st["fg"] == 15 for ch, st in styled[1][:79] if ch != " "), "bright white text")

        s.send("NPage")
        s.wait_row(2, window(lines, 23)[0])
        expect_rows(s.rows(), window(lines, 23), first=2, what="after PgDn")

        s.send("End")
        s.wait_row(24, lines[-1][:79])
        expect_rows(s.rows(), window(lines, len(lines) - 22), first=2, what="after End")

        s.send("F1")
        s.wait_text("press any key")
        rows = s.rows()
        check("HELP for KORVEL Help" in rows[2], "the key summary's title on row 3")
        check(rows[4][16:].startswith("PAGE \u2193 / PAGE \u2191 : next page / last page"),
              "row 5: %r" % rows[4])
        s.send("x")  # any key closes it
        s.wait_row(25, STATUS)
        expect_rows(s.rows(), [TITLE] + window(lines, len(lines) - 22) + [STATUS],
                    what="the viewer back after the key summary")

        # The watch: the time on the status bar follows the clock, and the
        # viewer still sleeps between seconds.
        s.send("F4")
        s.wait_for(lambda t: re.match(r"\d\d:\d\d:\d\d", t.split("\n")[24][44:52]),
                   what="the time on the status bar")
        first = s.rows()[24][44:52]
        s.wait_for(lambda t: t.split("\n")[24][44:52] != first, timeout=3,
                   what="the time to move on")
        with_watch = idle_cpu_share(s.korvel_pid(), 3.0)
        print("idle CPU in the help viewer with the watch on: %.2f%% of one core"
              % (with_watch * 100))
        check(with_watch < 0.02, "watch on: %.2f%% of a core" % (with_watch * 100))

        s.send("Escape")
        s.wait_for(lambda t: [l.rstrip() for l in t.split("\n")[:25]] == logs.MENU + [""] * 9,
                   what="the menu back")
        check_menu_text(s)
        check_menu_colours(s, sixteen_colours)
        # The menu's keys are in force again.
        s.send("F6")
        s.wait_prompt()
        check(s.last_status() == 0, "exit status 0")


def test_help_viewer_without_colours(ctx):
    # Bars dark on light, text bright on dark: reverse video for the bars
    # only, so the two stay apart without colours.
    with Session(ctx.korvel, name="help-mono", extra_env={"NO_COLOR": "1"}) as s:
        shutil.copy(os.path.join(ctx.source, "korvel.hlp"), s.path("korvel.hlp"))
        s.clear()
        s.start_korvel()
        s.wait_row(16, logs.MENU[15])
        s.send("F10")
        s.wait_row(25, STATUS)
        styled = styled_rows(s)
        for r in (0, 24):
            check(all(st["reverse"] and st["fg"] is None for _, st in styled[r][:79]),
                  "bar on row %d in reverse video" % (r + 1))
        for r in range(1, 24):
            check(not any(st["reverse"] for _, st in styled[r][:79]), "text row %d" % (r + 1))
            check(all(st["bold"] for ch, st in styled[r][:79] if ch != " "),
                  "bright white text in bold on row %d" % (r + 1))
        s.send("Escape")
        s.wait_row(16, logs.MENU[15])
        s.send("F6")
        s.wait_prompt()


def test_missing_help_file_report(ctx):
    """A copy of the program alone in a directory, started elsewhere: the
    report of the classic screen, then on stderr every place looked in."""
    alone = tempfile.mkdtemp(prefix="korvel-e2e-alone-")
    try:
        binary = os.path.join(alone, "bin", "korvel")
        os.makedirs(os.path.dirname(binary))
        shutil.copy(ctx.korvel, binary)
        with Session(binary, name="help-missing", extra_env={"KORVEL_HELP": ""}) as s:
            s.clear()
            s.start_korvel()
            s.wait_row(16, logs.MENU[15])
            s.send("F10")
            s.wait_prompt()
            rows = s.rows()[1:]
            # The menu stays, the report on the row the menu left the cursor on.
            expect_rows(rows, logs.MENU, what="menu left with the report")
            check(rows[17] == "    File not found " + "\u2219" * 20, "report: %r" % rows[17])
            said = "".join(rows[18:])
            for place in (s.path("korvel.hlp"), os.path.join(alone, "bin", "korvel.hlp"),
                          os.path.join(alone, "bin", "..", "share", "korvel", "korvel.hlp"),
                          "KORVEL_HELP can name the file"):
                check(place in said, "%r named after the screen: %r" % (place, said))
            check(s.last_status() == 1, "exit status 1 after the viewer's report")
    finally:
        shutil.rmtree(alone, ignore_errors=True)


def test_help_in_a_removed_directory_is_path_not_found(ctx):
    with Session(ctx.korvel, name="help-gone") as s:
        os.mkdir(s.path("gone"))
        s.shell("cd gone")
        s.clear()
        s.start_korvel()
        s.wait_row(16, logs.MENU[15])
        os.rmdir(s.path("gone"))
        s.send("F10")
        s.wait_prompt()
        rows = s.rows()[1:]
        expect_rows(rows, logs.MENU, what="menu left with the report")
        check(rows[17] == "    Path not found " + "\u2219" * 20, "report: %r" % rows[17])
        check(s.last_status() == 1, "exit status 1 after the viewer's report")
