"""The terminal around the program: given back on every way out, taken back
after a stop, redrawn after a resize; and what an idle program costs."""

import os
import signal
import statistics
import sys
import time

import logs
from harness import Session, check, expect_rows, idle_cpu_share

INPUT_Q = "Input filename [.dat will be added]: "


def open_menu(s):
    s.clear()
    s.start_korvel()
    s.wait_row(16, logs.MENU[15])


def modes(stty_text):
    return stty_text.split()[0]


# An interactive bash puts the terminal back itself after a job killed by a
# signal, which would hide a program that does not. So the program runs under
# a plain sh that takes the terminal's modes right before and right after it
# (and ignores the signals, which the program installs its own handlers for).
WRAPPER = """trap '' INT TERM HUP
stty -g > before.txt
"$@"
status=$?
stty -g > after.txt
echo "[exit $status]"
"""


def test_signals_give_terminal_back(ctx):
    # (how the signal comes, at which screen, exit status)
    cases = [
        ("C-c", "menu", 130),
        (signal.SIGTERM, "menu", 143),
        (signal.SIGHUP, "prompt", 129),
        ("C-c", "prompt", 130),
    ]
    for how, where, status in cases:
        with Session(ctx.korvel, name="signal-%s" % status) as s:
            s.write("run.sh", WRAPPER.encode())
            s.clear()
            s.shell("sh run.sh " + ctx.korvel)
            s.wait_row(16, logs.MENU[15])
            if where == "prompt":
                s.send("F1")
                s.wait_row(21, INPUT_Q)
                s.type("half")
                s.wait_row(21, INPUT_Q + "half")
            if how == "C-c":
                s.send("C-c")
            else:
                os.kill(s.korvel_pid(), how)
            s.wait_text("[exit %d]" % status)
            s.wait_prompt()
            rows = s.rows()
            # The screen it was stopped on stays readable.
            expect_rows(rows, logs.MENU[:3], first=2, what="screen left after %s" % how)
            if where == "prompt":
                check(any(r == INPUT_Q + "half" for r in rows), "the prompt row stays")
            check(s.read("after.txt") == s.read("before.txt"),
                  "terminal modes as before after %s" % how)
            after = s.stty()
            check(" icanon " in after and " echo " in after, "canonical mode and echo on")


def test_suspend_and_resume(ctx):
    with Session(ctx.korvel, name="suspend") as s:
        before = s.stty()
        open_menu(s)
        # Ctrl+Z, then fg.
        s.send("C-z")
        s.wait_text("Stopped")
        s.wait_prompt()
        s.shell("fg")
        s.wait_row(16, logs.MENU[15])
        expect_rows(s.rows(), logs.MENU + [""] * 9, what="menu after fg")
        # Keys work again: the program has its modes back.
        s.send("F1")
        s.wait_row(21, INPUT_Q)
        # A stop curses cannot see coming (SIGSTOP), then fg: the program
        # takes the terminal back and redraws on SIGCONT.
        os.kill(s.korvel_pid(), signal.SIGSTOP)
        s.wait_text("Stopped")
        s.wait_prompt()
        # A key typed along with fg is read, not lost in the taking back.
        s.type("fg\ra")
        s.wait_row(21, INPUT_Q + "a")
        expect_rows(s.rows(), logs.MENU, what="menu part after SIGSTOP and fg")
        s.type("bc")
        s.wait_row(21, INPUT_Q + "abc")
        check(s.capture().count("abc") == 1, "typed once: no echo by the terminal itself")
        s.send("Escape")
        s.wait_row(21, INPUT_Q)
        s.send("Enter")  # no name: the file-not-found report
        s.wait_prompt()
        check(s.last_status() == 1, "exit status 1 after the report")
        check(modes(s.stty()) == modes(before), "terminal modes as before at the end")


def test_resize_notice_and_redraw(ctx):
    with Session(ctx.korvel, name="resize") as s:
        open_menu(s)
        s.resize(60, 20)
        s.wait_row(1, "KORVEL needs 80 x 25, this terminal is 60 x 20")
        rows = s.rows()
        check(all(r == "" for r in rows[1:20]), "only the notice while too small")
        # Keys still count: F1 typed at the notice opens the questions.
        s.send("F1")
        s.resize(80, 25)
        s.wait_row(21, INPUT_Q)
        expect_rows(s.rows(), logs.MENU, what="menu after the resize")
        # Larger than needed: the screen stays at the top left.
        s.resize(100, 30)
        s.wait_for(lambda t: len(t.split("\n")[0]) >= 100, what="a wider pane")
        s.type("x")
        s.wait_row(21, INPUT_Q + "x")
        expect_rows(s.rows(), logs.MENU, what="menu in a larger pane")
        s.resize(80, 25)
        s.send("Escape")
        s.wait_row(21, INPUT_Q)
        s.send("Enter")
        s.wait_prompt()
        check(s.last_status() == 1, "exit status 1 after the report")

        # A conversion in a terminal too small runs to its end all the same.
        data, accepted, _ = logs.generated_log()
        s.write("big.DAT", data)
        s.resize(60, 20)
        s.start_korvel("big")
        s.wait_prompt()
        check(s.last_status() == 0, "exit status 0 in a small terminal")
        check(s.read("big.ADI") == logs.expected_adi(data), "big.ADI complete")


def test_exception_gives_terminal_back(ctx):
    with Session(ctx.korvel, name="exception") as s:
        before = s.stty()
        s.clear()
        s.shell(ctx.probe + " throw")
        s.wait_text("term_probe: caught: failure while the screen is up")
        s.wait_prompt()
        check(s.last_status() == 3, "the probe's own status")
        check(modes(s.stty()) == modes(before), "terminal modes as before after an exception")


def test_idle_cost_and_esc_latency(ctx):
    with Session(ctx.korvel, name="idle") as s:
        open_menu(s)
        pid = s.korvel_pid()
        at_menu = idle_cpu_share(pid, 3.0)
        s.send("F1")
        s.wait_row(21, INPUT_Q)
        in_prompt = idle_cpu_share(pid, 3.0)
        # Esc in a prompt erases the line; how long until the screen shows it.
        latencies = []
        for _ in range(5):
            s.type("abc")
            s.wait_row(21, INPUT_Q + "abc")
            t0 = time.monotonic()
            s.send("Escape")
            s.wait_row(21, INPUT_Q)
            latencies.append(time.monotonic() - t0)
        esc = statistics.median(latencies)
        sys.stdout.write("idle CPU: menu %.2f%%, prompt %.2f%% of one core; "
                         "Esc to screen: median %.0f ms (max %.0f ms)\n"
                         % (at_menu * 100, in_prompt * 100, esc * 1000, max(latencies) * 1000))
        check(at_menu < 0.02, "idle at the menu: %.2f%% of a core" % (at_menu * 100))
        check(in_prompt < 0.02, "idle in a prompt: %.2f%% of a core" % (in_prompt * 100))
        # Far below curses' default escape delay of a second.
        check(esc < 0.4, "Esc answered after %.0f ms" % (esc * 1000))
        s.send("Enter")
        s.wait_prompt()


def test_flow_control_and_quit_keys_are_plain_keys(ctx):
    """Ctrl+S, Ctrl+Q and Ctrl+\\ at the menu change nothing: the screen is
    drawn on (no flow control), the program lives on (no quit signal), and
    the terminal has its own modes back at the end."""
    with Session(ctx.korvel, name="flow") as s:
        before = s.stty()
        open_menu(s)
        pid = s.korvel_pid()
        for key in ("C-s", "C-\\", "C-q", "C-s"):
            s.send(key)
        s.send("F1")
        s.wait_row(21, INPUT_Q)
        check(os.path.exists("/proc/%d" % pid), "still running after Ctrl+\\")
        expect_rows(s.rows(), logs.MENU, what="menu above the question")
        s.send("Enter")  # no name: the file-not-found report
        s.wait_prompt()
        check(s.last_status() == 1, "exit status 1 after the report")
        after = s.stty()
        check(modes(after) == modes(before), "terminal modes as before at the end")
        check(" ixon" in " " + after and "quit = ^\\" in after, "flow control and ^\\ back: %r"
              % after)


def test_keys_typed_during_a_warning_are_each_read(ctx):
    """An Esc typed during the warning's pause, then 5 and 4 a moment later:
    three keys for the prompt after it (the Esc erases nothing), not the
    Alt+5 that an Esc with a key behind it would be."""
    log = b"".join(logs.qso_line(n).encode() + b"\r\n" for n in range(1, 15))
    with Session(ctx.korvel, name="pause-keys") as s:
        s.write("log.DAT", log)
        open_menu(s)
        s.send("F4")
        s.wait_row(19, "Input filename [.dat will be added]: ")
        s.type("log")
        s.send("Enter")
        s.wait_row(20, "Output filename [.adi will be added]: ")
        s.type("out")
        s.send("Enter")
        start_q = " Select start position [>=54]: "
        s.wait_row(12, start_q, prefix=True)
        s.type("53")
        s.send("Enter")
        time.sleep(0.5)  # in the beeps or the pause: the warning stands
        for key in ("Escape", "5", "4"):
            s.send(key)
            time.sleep(0.5)
        s.wait_row(12, start_q + "54 ", timeout=15, prefix=True)
        s.send("Enter")
        s.wait_row(13, " Select end position [>start]: ", prefix=True)
        s.type("57")
        s.send("Enter")
        s.wait_row(15, " Select ADIF column (see ADIF Selection menu): ? ", prefix=True)
        s.type("l")
        s.send("Enter")
        s.wait_row(16, " Do you want to convert more columns? [Y/N]", prefix=True)
        s.send("n")
        s.wait_prompt()
        check(s.last_status() == 0, "exit status 0")
        check(b"<name:4>ANNA" in s.read("out.ADI"), "columns 54 to 57 converted")


def test_unknown_term_names_what_to_install(ctx):
    with Session(ctx.korvel, name="term") as s:
        s.clear()
        s.start_korvel(env="TERM=korvel-no-such-term")
        s.wait_prompt()
        said = "".join(s.rows())
        check("TERM='korvel-no-such-term' is not in the terminal database" in said
              and "ncurses-term" in said, "the message: %r" % said)
        check(s.last_status() == 2, "exit status 2")
