"""The command-line run in a terminal: what it draws, what it leaves on the
terminal when it ends, the file it writes, its exit status."""

import os
import shutil

import logs
from harness import Session, check, expect_rows, styled_cells


def after_command(session):
    """The pane rows below the typed command line (the pane was cleared
    before, so the command line is row 1): the rows the program left."""
    return session.rows()[1:]


def test_small_log(ctx):
    data = logs.small_log(3)
    assert len(data) < 8000
    with Session(ctx.korvel, name="small") as s:
        s.write("log.DAT", data)
        before = s.stty()
        s.clear()
        s.start_korvel("log")
        s.wait_prompt()
        # The last screen stays on the terminal: banner, then the summary on
        # row 9, and nothing of a progress display.
        left = after_command(s)
        expect_rows(left, logs.BANNER + ["", "", "", "", "", logs.summary(3)],
                    what="screen left after the run")
        check(not any("Converting" in r for r in left), "no progress display for a small log")
        check(s.last_status() == 0, "exit status 0")
        check(s.read("log.ADI") == logs.expected_adi(data), "the file worked out from the log")
        check(s.stty().split()[0] == before.split()[0], "terminal modes as before")


def test_large_log_progress(ctx):
    data = logs.log_of_78000_bytes(700)
    expected = (logs.BANNER + ["", "", "", "", ""]
                + logs.progress_rows("big", "big", logs.BAR_AFTER_700_OF_78000)
                + ["", logs.summary(700)])
    with Session(ctx.korvel, name="large") as s:
        s.write("big.DAT", data)
        s.clear()
        s.start_korvel("big 2>report.txt")  # the report would scroll the screen up
        s.wait_prompt()
        expect_rows(after_command(s), expected, what="screen left after the run")
        check(s.read("report.txt").startswith(b"korvel: 700 QSOs converted"), "the report")
        check(s.last_status() == 0, "exit status 0")
        check(s.read("big.ADI") == logs.expected_adi(data), "the file worked out from the log")

    # The same run with the alternate screen switched off: what curses drew
    # last stays in the pane's history above the printed copy, so the real
    # drawing of frame, bar and summary is seen, colours included.
    with Session(ctx.korvel, name="large-drawn") as s:
        s.write("big.DAT", data)
        s.tmux("set-option", "-g", "alternate-screen", "off")
        s.clear()
        s.start_korvel("big")
        s.wait_prompt()
        history = s.tmux("capture-pane", "-p", "-S", "-100").split("\n")
        first = history.index(logs.BANNER[0])
        # Row 25 is where the cursor goes on leaving, and the copy starts.
        drawn = history[first:first + 24]
        expect_rows(drawn, expected + [""] * (24 - len(expected)), what="drawn screen")
        # Everything of a run is light grey on black, set explicitly.
        styled = styled_cells(s.tmux("capture-pane", "-p", "-e", "-N", "-S", "-100"))
        for row in styled[first:first + 15]:
            for ch, st in row[:80]:
                check((st["fg"], st["bg"]) == (7, 0), "%r drawn in %s" % (ch, st))


def test_example_log_golden(ctx):
    src = os.path.join(ctx.examples, "contest.DAT")
    golden = open(os.path.join(ctx.data, "contest.expected.adi"), "rb").read()
    with Session(ctx.korvel, name="golden") as s:
        shutil.copy(src, s.path("contest.DAT"))
        s.clear()
        s.start_korvel("contest 2>report.txt")
        s.wait_prompt()
        left = after_command(s)
        expect_rows(left[8:15], logs.progress_rows("contest", "contest", [True] * 40)
                    + ["", logs.summary(len(logs.records(golden)))], first=1,
                    what="rows 9-15 left after the run")
        check(s.last_status() == 0, "exit status 0")
        check(s.read("contest.ADI") == golden, "contest.ADI equals the golden file")


def test_missing_input_report(ctx):
    with Session(ctx.korvel, name="missing") as s:
        before = s.stty()
        s.clear()
        s.start_korvel("nothere")
        s.wait_prompt()
        left = after_command(s)
        check(any(r.startswith("Run-time error 53") for r in left),
              "the run-time error report stays visible:\n" + "\n".join(left))
        check(s.last_status() == 1, "exit status 1 after a report")
        check(not any(n.upper().endswith(".ADI") for n in os.listdir(s.dir)),
              "no output file without an input")
        check(s.stty().split()[0] == before.split()[0], "terminal modes as before")
