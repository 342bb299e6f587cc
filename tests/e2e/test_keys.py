"""Keys from a real keyboard path (tmux turning key names into the bytes a
terminal sends) into PC key codes, for the terminal types in common use."""

from harness import Session, check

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
