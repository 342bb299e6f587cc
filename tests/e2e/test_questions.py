"""Whole interactive sessions with real keys: the menu's function keys, the
questions with their editing keys, the selection screen, the files."""

import os
import shutil

import logs
from harness import Session, check, expect_rows, styled_rows

INPUT_Q = "Input filename [.dat will be added]: "
OUTPUT_Q = "Output filename [.adi will be added]: "

STANDING = "      WARNING! Check position of the exchange to be converted CAREFULLY !       "
RANGE_WARNING = "      WARNING! Check position - the start position must be >= 54 and =<77 !!  "
TITLE_BAR = "                            ADIF Selection menu                                 "
POSITION_BAR = " Select position: (0 means return to main menu)        |.....................|  "
POSITION_BAR_2 = " Select position: (0 means no other column)            |.....................|  "
START_Q = " Select start position [>=54]: "
END_Q = " Select end position [>start]: "
EXAMPLE = " Here is an example of your selected exchange: "
LETTER_Q = " Select ADIF column (see ADIF Selection menu): ? "
MORE_Q = " Do you want to convert more columns? [Y/N]"


def example_paths(ctx):
    return (os.path.join(ctx.examples, "contest.DAT"),
            open(os.path.join(ctx.data, "contest.expected.adi"), "rb").read())


def answer(s, row, prompt, text):
    """Waits for a prompt on its row, types the answer and checks its echo
    (other things may stand further right on the row)."""
    s.wait_row(row, prompt, prefix=True)
    s.type(text)
    s.wait_row(row, prompt + text, prefix=True)
    s.send("Enter")


def open_menu(s, args=""):
    s.clear()
    s.start_korvel(args)
    s.wait_row(16, logs.MENU[15])


def test_f1_converts_byte_exact(ctx):
    dat, golden = example_paths(ctx)
    with Session(ctx.korvel, name="f1") as s:
        shutil.copy(dat, s.path("contest.DAT"))
        open_menu(s, "2>report.txt")  # the report on stderr would scroll the final screen
        s.send("F1")
        s.wait_row(21, INPUT_Q.rstrip())
        # The editing keys of a prompt, as a real keyboard sends them:
        # Backspace and Left erase one character, Esc the whole line.
        s.type("zzz")
        s.wait_row(21, INPUT_Q + "zzz")
        s.send("Escape")
        s.wait_row(21, INPUT_Q.rstrip())
        s.type("contesXY")
        s.wait_row(21, INPUT_Q + "contesXY")
        s.send("BSpace")
        s.wait_row(21, INPUT_Q + "contesX")
        s.send("Left")
        s.wait_row(21, INPUT_Q + "contes")
        answer(s, 21, INPUT_Q + "contes", "t")
        answer(s, 22, OUTPUT_Q, "out")
        s.wait_prompt()
        left = s.rows()[1:]
        expect_rows(left, logs.progress_rows("contest", "out", [True] * 40)
                    + ["", logs.summary(len(logs.records(golden)))], first=9,
                    what="screen left after the F1 run")
        check(s.last_status() == 0, "exit status 0")
        check(s.read("out.ADI") == golden, "out.ADI equals the golden file")
        check(s.read("report.txt").startswith(b"korvel: 290 QSOs converted; LoTW would refuse 0,"),
              "the report of the menu run on stderr")


def test_f2_identifier_keeps_trailing_spaces(ctx):
    dat, golden = example_paths(ctx)
    ident = "WPX   "
    with Session(ctx.korvel, name="f2") as s:
        shutil.copy(dat, s.path("contest.DAT"))
        open_menu(s)
        s.send("F2")
        answer(s, 19, "Enter contest identifier: ", ident)
        answer(s, 22, INPUT_Q, "contest")
        answer(s, 23, OUTPUT_Q, "f2")
        s.wait_prompt()
        check(s.last_status() == 0, "exit status 0")
        got = s.read("f2.ADI")
        check(b"<contest_id:6>WPX   <eor>" in got, "the identifier with its spaces")
        check(got == logs.contest_id_records(golden, ident.encode()),
              "f2.ADI: the automatic records with the contest identifier")


def test_f5_two_columns_with_warning(ctx):
    dat, golden = example_paths(ctx)
    lines = open(dat, "rb").read().split(b"\r\n")
    with Session(ctx.korvel, name="f5") as s:
        shutil.copy(dat, s.path("contest.DAT"))
        open_menu(s)
        s.send("F5")
        answer(s, 20, "Enter additional comment: ", "TNX  ")
        answer(s, 21, "What column should contain the additional comment? [1 or 2]: ", "2")
        answer(s, 23, INPUT_Q, "contest")
        answer(s, 24, OUTPUT_Q, "f5")

        # The selection screen: bars, ruler, preview of lines 5-13 from
        # position 54, the standing warning, in their colours.
        s.wait_row(12, START_Q, prefix=True)
        rows = s.rows()
        expect_rows(rows, [TITLE_BAR], first=1, what="title bar")
        expect_rows(rows, [POSITION_BAR, START_Q + " " * 24 + "5     6         7     7",
                           " " * 55 + "45678901234567890123456"], first=11, what="rows 11-13")
        preview = [" " * 54 + " " + lines[4 + i][53:76].decode("latin-1") for i in range(9)]
        expect_rows(rows, preview, first=14, what="preview")
        expect_rows(rows, [STANDING], first=23, what="standing warning")
        styled = styled_rows(s)
        check(all((st["fg"], st["bg"]) == (4, 7) for _, st in styled[0][:80]), "title bar 1 on 7")
        check(all((st["fg"], st["bg"]) == (9, 7) for ch, st in styled[13][55:70] if ch != " "),
              "preview 12 on 7")
        check(not any(st["blink"] for _, st in styled[22][:80]), "standing line steady")

        # A start out of range: the warning blinks in light red on light grey
        # for five seconds; keys typed meanwhile wait for the next prompt.
        answer(s, 12, START_Q, "53")
        s.wait_row(23, RANGE_WARNING)
        warning = styled_rows(s)[22]
        check(all(st["blink"] and (st["fg"], st["bg"]) == (9, 7) for _, st in warning[:78]),
              "the warning blinks, 12 on 7: %s" % warning[6][1])
        s.type("54")
        s.send("Enter")
        s.wait_row(23, STANDING, timeout=15)
        answer(s, 13, END_Q, "57")
        s.wait_row(14, EXAMPLE + lines[6][53:57].strip(b" ").decode(), prefix=True)
        answer(s, 15, LETTER_Q, "l")
        s.wait_row(16, MORE_Q, prefix=True)
        s.send("y")
        s.wait_row(11, POSITION_BAR_2)
        answer(s, 17, START_Q, "66")
        answer(s, 18, END_Q, "70")
        s.wait_row(19, EXAMPLE + "TNX " + lines[6][65:70].strip(b" ").decode(), prefix=True)
        answer(s, 20, LETTER_Q, "w")
        s.wait_prompt()
        check(s.last_status() == 0, "exit status 0")
        want = logs.two_column_records(open(dat, "rb").read(), golden,
                                       (54, 57, b"<name:"), (66, 70, b"<state:"),
                                       comment=b"TNX", comment_column=2)
        check(s.read("f5.ADI") == want, "f5.ADI: the chosen columns, comment before column 2")


def test_typed_names_are_terminal_bytes(ctx):
    # A name typed at a file question opens and creates the file the shell
    # would name so (UTF-8 here); the screen shows the code-page cells, and
    # a contest identifier keeps its code-page bytes in the records.
    dat, golden = example_paths(ctx)
    with Session(ctx.korvel, name="typed-names") as s:
        shutil.copy(dat, s.path("Müller.DAT"))
        open_menu(s)
        s.send("F2")
        answer(s, 19, "Enter contest identifier: ", "Zürich")
        answer(s, 22, INPUT_Q, "Müller")
        answer(s, 23, OUTPUT_Q, "Ausgabe-ö")
        s.wait_prompt()
        check(s.last_status() == 0, "exit status 0")
        check(s.exists("Ausgabe-ö.ADI"), "the output has the typed name: %s" % os.listdir(s.dir))
        got = s.read("Ausgabe-ö.ADI")
        check(got == logs.contest_id_records(golden, "Zürich".encode("cp437")),
              "the records carry the identifier in code page 437")
