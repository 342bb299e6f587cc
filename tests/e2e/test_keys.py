"""Keys from a real keyboard path (tmux turning key names into the bytes a
terminal sends) into PC key codes, for the terminal types in common use."""

import os
import re
import shutil

import logs
from harness import Session, check

TITLE = " " * 29 + " KORVEL v. 1.6. Help"
STATUS = "  F1 Help for help" + " " * 41 + "ESC=Return to KORVEL"

# tmux key name -> what the program must read: "ch=N scan=M".
KEYS = [("F%d" % n, "ch=0 scan=%d" % (58 + n)) for n in range(1, 11)] + [
    ("PPage", "ch=0 scan=73"),
    ("NPage", "ch=0 scan=81"),
    ("Home", "ch=0 scan=71"),
    ("End", "ch=0 scan=79"),
    ("Up", "ch=0 scan=72"),
    ("Down", "ch=0 scan=80"),
    ("Left", "ch=0 scan=75"),
    ("Right", "ch=0 scan=77"),
    ("C-Left", "ch=0 scan=115"),
    ("C-Right", "ch=0 scan=116"),
    ("IC", "ch=0 scan=82"),
    ("DC", "ch=0 scan=83"),
    ("Escape", "ch=27 scan=0"),
    ("Enter", "ch=13 scan=0"),
    ("BSpace", "ch=8 scan=0"),
    ("Tab", "ch=9 scan=0"),
    ("a", "ch=97 scan=0"),
    ("|", "ch=124 scan=0"),
    # Alt+key arrives as ESC and the key at once: one extended key with the
    # PC's scan code for it.
    ("M-x", "ch=0 scan=45"),
    ("M-!", "ch=0 scan=120"),
    ("M-*", "ch=0 scan=127"),
    ("M-Escape", "ch=0 scan=1"),
    # The keypad types its characters, in application mode or not.
    ("KP*", "ch=42 scan=0"),
    ("KP-", "ch=45 scan=0"),
    ("KP+", "ch=43 scan=0"),
    ("KP/", "ch=47 scan=0"),
    ("KP.", "ch=46 scan=0"),
    ("KP0", "ch=48 scan=0"),
    ("KP1", "ch=49 scan=0"),
    ("KP5", "ch=53 scan=0"),
    ("KP7", "ch=55 scan=0"),
    ("KP9", "ch=57 scan=0"),
    ("KPEnter", "ch=13 scan=0"),
]


def test_keys_on_each_terminal_type(ctx):
    for term in ("xterm-256color", "screen-256color", "tmux-256color", "linux"):
        with Session(ctx.korvel, term=term, name="keys-" + term) as s:
            s.clear()
            s.shell(ctx.probe + " keys")
            s.wait_row(1, "keys:")
            for n, (name, want) in enumerate(KEYS, 1):
                # One key at a time, so that an Esc cannot join the next key;
                # the count shows that each key is read as exactly one.
                s.send(name)
                s.wait_row(2, "%d: %s" % (n, want))
            s.type("x")
            s.wait_row(2, "%d: ch=120 scan=0" % (len(KEYS) + 1))
            s.send("q")
            s.wait_prompt()
            check(s.last_status() == 0, "probe ended normally")


INPUT_Q = "Input filename [.dat will be added]: "
OUTPUT_Q = "Output filename [.adi will be added]: "
START_Q = " Select start position [>=54]: "
END_Q = " Select end position [>start]: "
LETTER_Q = " Select ADIF column (see ADIF Selection menu): ? "
MORE_Q = " Do you want to convert more columns? [Y/N]"


def keys_one_by_one(s, *keys):
    # Separate writes, so that no key joins an ESC before it.
    for k in keys:
        s.send(k)


def test_alt_and_keypad_keys_at_the_screens(ctx):
    """Alt keys change nothing at the menu, a prompt, the [Y/N] question and
    in the help viewer; keypad keys type their characters at the menu and
    at a prompt."""
    log = b"".join(logs.qso_line(n).encode() + b"\r\n" for n in range(1, 15))
    record = (b"<qso_date:8:d>20030105<time_on:4>1234<time_off:4>1234<mode:2>CW<band:3>20m"
              b"<stx:%d>%d<call:5>Q1ABC<rst_sent:3>599<rst_rcvd:3>599<name:4>ANNA<eor>\r\n")
    want = logs.HEADER + b"".join(record % (len(str(n)), n) for n in range(1, 15))
    for term in ("xterm-256color", "tmux-256color"):
        with Session(ctx.korvel, term=term, name="alt-" + term) as s:
            s.write("log.DAT", log)
            s.clear()
            s.start_korvel()
            s.wait_row(16, logs.MENU[15])
            # The menu: Alt+! does not quit, Alt+* and Alt+^ start nothing;
            # the F4 that follows finds the menu still waiting.
            keys_one_by_one(s, "M-!", "M-*", "M-^", "M-@", "F4")
            s.wait_row(19, INPUT_Q)
            # A prompt: Alt+x neither wipes the answer nor types x.
            s.type("lo")
            s.wait_row(19, INPUT_Q + "lo")
            keys_one_by_one(s, "M-x", "M-Escape")
            s.type("g")
            s.wait_row(19, INPUT_Q + "log")
            s.send("Enter")
            s.wait_row(20, OUTPUT_Q)
            s.type("out")
            s.send("Enter")
            # Keypad digits and the keypad's Enter at the position prompts.
            s.wait_row(12, START_Q, prefix=True)
            keys_one_by_one(s, "KP5", "KP4")
            s.wait_row(12, START_Q + "54", prefix=True)
            s.send("KPEnter")
            s.wait_row(13, END_Q, prefix=True)
            keys_one_by_one(s, "KP5", "KP7", "KPEnter")
            s.wait_row(15, LETTER_Q, prefix=True)
            s.type("l")
            s.send("Enter")
            # [Y/N]: Alt+y and Alt+n are no answer; the n after them is.
            s.wait_row(16, MORE_Q, prefix=True)
            keys_one_by_one(s, "M-y", "M-Y", "M-n", "n")
            s.wait_prompt()
            check(s.last_status() == 0, "exit status 0 (%s)" % term)
            check(s.read("out.ADI") == want, "one column from 54 to 57 (%s)" % term)

        with Session(ctx.korvel, term=term, name="kp-" + term) as s:
            s.clear()
            s.start_korvel()
            s.wait_row(16, logs.MENU[15])
            # The keypad's * is the automatic mode, as the * key.
            s.send("KP*")
            s.wait_row(21, INPUT_Q)
            keys_one_by_one(s, "KP-", "KP1", "KP.", "KP9", "KP+", "KP/", "KP0")
            s.wait_row(21, INPUT_Q + "-1.9+/0")
            s.send("Escape")
            s.wait_row(21, INPUT_Q)
            s.send("Enter")  # an empty name: the report
            s.wait_prompt()
            check(s.last_status() == 1, "the report's status (%s)" % term)

        src = os.path.join(ctx.source, "korvel.hlp")
        with Session(ctx.korvel, term=term, name="alt-help-" + term) as s:
            shutil.copy(src, s.path("korvel.hlp"))
            s.clear()
            s.start_korvel()
            s.wait_row(16, logs.MENU[15])
            s.send("F10")
            s.wait_row(25, STATUS)
            # Alt+x is no Esc: the viewer stays, and the F4 after it shows
            # the watch (at the menu it would start the F4 questions).
            keys_one_by_one(s, "M-x", "M-Escape", "F4")
            s.wait_for(lambda t: re.match(r"\d\d:\d\d:\d\d", t.split("\n")[24][44:52]),
                       what="the time on the status bar")
            check(s.rows()[0] == TITLE.rstrip(), "still the viewer (%s)" % term)
            s.send("Escape")
            s.wait_row(16, logs.MENU[15])
            s.send("F6")
            s.wait_prompt()
            check(s.last_status() == 0, "F6 after the viewer (%s)" % term)
