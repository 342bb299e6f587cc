"""What a new user tried, one row each, with what must come of it: text the
code page cannot hold, several logs at once, and outputs that are not
regular files. Each row runs the real binary as a user would, on the
command line or at the menu in a real terminal."""

import os
import shutil
import subprocess
import tempfile

import logs
from harness import Session, check, skip

INPUT_Q = "Input filename [.dat will be added]: "
OUTPUT_Q = "Output filename [.adi will be added]: "
HINT = b"\nTry 'korvel --help'.\n"


def example(ctx):
    return (open(os.path.join(ctx.examples, "contest.DAT"), "rb").read(),
            open(os.path.join(ctx.data, "contest.expected.adi"), "rb").read())


def run(ctx, args, cwd, lang="C.UTF-8"):
    env = dict(os.environ, LC_ALL=lang, LANG=lang)
    return subprocess.run([ctx.korvel] + args, cwd=cwd, env=env, stdin=subprocess.DEVNULL,
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=60)


def usage_error(message):
    """A row whose run is a usage error: the message and the hint on stderr,
    status 2, nothing on stdout, and no file created beside the log."""
    def expect(ctx, d, r, before):
        check(r.returncode == 2, "status %d, stderr %r" % (r.returncode, r.stderr))
        check(r.stderr == b"korvel: " + message + HINT, "stderr %r" % r.stderr)
        check(r.stdout == b"", "stdout %r" % r.stdout)
        check(sorted(os.listdir(d)) == before, "files %r" % sorted(os.listdir(d)))
    return expect


COUNTS = (b": 290 QSOs converted; LoTW would refuse 0, strict ADIF readers 0, lenient readers "
          b"alter 0; 3 lines skipped, 2 empty, 2 not QSOs; 0 dupes; 1 date took the month of the "
          b"line before\n")


def several_logs_named(ctx, d, r, before):
    """korvel -q a b c: a line per log, each naming it, and every output."""
    check(r.returncode == 0, "status %d, stderr %r" % (r.returncode, r.stderr))
    want = b"".join(b"korvel: " + n + COUNTS for n in (b"a.DAT", b"b.dat", b"c.DAT"))
    check(r.stderr == want, "stderr %r" % r.stderr)
    for name in ("a.ADI", "b.adi", "c.ADI"):
        check(os.path.isfile(os.path.join(d, name)), "%s written: %r" % (name, os.listdir(d)))


def report_file_holds_every_log(ctx, d, r, before):
    """--report=r.txt a b: both reports in the file, each under its name."""
    check(r.returncode == 0, "status %d, stderr %r" % (r.returncode, r.stderr))
    text = open(os.path.join(d, "r.txt"), "rb").read()
    a_at, b_at = text.find(b"==> a.DAT <==\n290 QSOs"), text.find(b"\n==> b.dat <==\n290 QSOs")
    check(a_at == 0 and b_at > 0, "headings: %r" % text[:200])
    # Each section is that log's whole report.
    check(text[:b_at].count(b"QSOs by band and mode:") == 1
          and text[b_at:].count(b"QSOs by band and mode:") == 1, "two whole reports")


def written_to_dev_null(ctx, d, r, before):
    """korvel -o /dev/null contest: the ADIF goes to the device; no regular
    file /dev/null.ADI appears."""
    check(r.returncode == 0, "status %d, stderr %r" % (r.returncode, r.stderr))
    check(r.stderr.startswith(b"korvel: 290 QSOs converted"), "stderr %r" % r.stderr)
    check(not os.path.exists("/dev/null.ADI") or DEV_NULL_ADI_BEFORE,
          "/dev/null.ADI created")
    check(sorted(os.listdir(d)) == before, "files %r" % sorted(os.listdir(d)))


# (what the user did, the words after "korvel", the locale, the expectation)
COMMAND_LINE_ROWS = [
    ("korvel -c '\u20acuro'", ["-c", "\u20acuro", "contest"], "C.UTF-8",
     usage_error("invalid contest identifier '\u20acuro': '\u20ac' (U+20AC) is not in the code "
                 "page".encode())),
    ("korvel -c '\u00dcBER-TEST' under LC_ALL=C", ["-c", "\u00dcBER-TEST", "contest"], "C",
     usage_error(b"invalid contest identifier ''$'\\303\\234''BER-TEST': byte 0xC3 is not a "
                 b"character in the locale's encoding (ANSI_X3.4-1968)")),
    ("korvel --comment='73 \u2764' -x 54-64:name", ["--comment=73 \u2764", "-x", "54-64:name",
                                                   "contest"], "C.UTF-8",
     usage_error("invalid comment '73 \u2764': '\u2764' (U+2764) is not in the code page".encode())),
    ("korvel -q a b c", ["-q", "a", "b", "c"], "C.UTF-8", several_logs_named),
    ("korvel --report=r.txt a b", ["-q", "--report=r.txt", "a", "b"], "C.UTF-8",
     report_file_holds_every_log),
    ("korvel -o /dev/null contest", ["-q", "-o", "/dev/null", "contest"], "C.UTF-8",
     written_to_dev_null),
    ("korvel --output= contest", ["--output=", "contest"], "C.UTF-8",
     usage_error(b"empty output file name")),
    ("korvel --adif3=yes contest", ["--adif3=yes", "contest"], "C.UTF-8",
     usage_error(b"option '--adif3' doesn't allow an argument")),
    ("korvel --check=1 contest", ["--check=1", "contest"], "C.UTF-8",
     usage_error(b"option '--check' doesn't allow an argument")),
]

# A /dev/null.ADI left by something else before is not this run's doing.
DEV_NULL_ADI_BEFORE = os.path.exists("/dev/null.ADI")


def test_command_line_rows(ctx):
    dat, _ = example(ctx)
    for what, words, lang, expect in COMMAND_LINE_ROWS:
        d = tempfile.mkdtemp(prefix="korvel-e2e-rows-")
        try:
            for name in ("contest.DAT", "a.DAT", "b.dat", "c.DAT"):
                with open(os.path.join(d, name), "wb") as f:
                    f.write(dat)
            before = sorted(os.listdir(d))
            r = run(ctx, words, d, lang)
            try:
                expect(ctx, d, r, before)
            except Exception as e:
                raise type(e)("%s: %s" % (what, e)) from None
        finally:
            shutil.rmtree(d, ignore_errors=True)


def test_many_logs_in_one_directory(ctx):
    """1000 logs in one directory, korvel -q *.DAT: every log converted,
    under its name, and the directory read once for all their names (as
    strace sees the program open it), not once per log."""
    strace = shutil.which("strace")
    if not strace:
        skip("no strace to watch the directory being read")
    dat, golden = example(ctx)
    d = tempfile.mkdtemp(prefix="korvel-e2e-many-")
    try:
        names = ["log%04d.DAT" % i for i in range(1000)]
        for name in names:
            with open(os.path.join(d, name), "wb") as f:
                f.write(dat)
        trace = os.path.join(d, "trace.txt")
        # LeakSanitizer cannot run under ptrace: in a sanitizer build the
        # leak check is left to the other tests, the rest still holds here.
        env = dict(os.environ)
        env["ASAN_OPTIONS"] = (env.get("ASAN_OPTIONS", "") + ":detect_leaks=0").lstrip(":")
        r = subprocess.run([strace, "-f", "-e", "trace=openat", "-o", trace, ctx.korvel, "-q"]
                           + names, cwd=d, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                           stderr=subprocess.PIPE, timeout=120, env=env)
        if r.returncode != 0 and b"PTRACE" in r.stderr.upper():
            # Its own lines say why; the program's report lines are no reason.
            why = [l for l in r.stderr.decode("utf-8", "replace").split("\n")
                   if l.startswith("strace:") or "ptrace" in l.lower()]
            skip("strace cannot trace here: %s" % ("; ".join(why)[:300] or "no reason given"))
        check(r.returncode == 0, "status %d, stderr %r" % (r.returncode, r.stderr[-300:]))
        lines = r.stderr.split(b"\n")[:-1]
        check(lines == [b"korvel: " + n.encode() + COUNTS[:-1] for n in names],
              "a line per log, naming it: %r" % lines[:3])
        for name in names:
            out = os.path.join(d, name[:-4] + ".ADI")
            check(open(out, "rb").read() == golden, "%s converted" % name)
        opened = [l for l in open(trace, errors="replace") if "O_DIRECTORY" in l]
        check(len(opened) == 1, "the directory read %d times: %r" % (len(opened), opened[:3]))
    finally:
        shutil.rmtree(d, ignore_errors=True)


def test_output_to_a_fifo(ctx):
    """korvel -o FIFO contest: the ADIF goes into the FIFO as it is named,
    for the reader at its other end; no FIFO.ADI appears."""
    dat, golden = example(ctx)
    d = tempfile.mkdtemp(prefix="korvel-e2e-fifo-")
    try:
        with open(os.path.join(d, "contest.DAT"), "wb") as f:
            f.write(dat)
        os.mkfifo(os.path.join(d, "pipe"))
        reader = subprocess.Popen(["cat", "pipe"], cwd=d, stdout=subprocess.PIPE)
        try:
            r = run(ctx, ["-q", "-o", "pipe", "contest"], d)
            try:
                got = reader.communicate(timeout=10)[0]
            except subprocess.TimeoutExpired:
                got = None
        finally:
            if reader.poll() is None:
                reader.kill()
                reader.wait()
        check(got is not None, "nothing was written into the FIFO: %r" % os.listdir(d))
        check(r.returncode == 0, "status %d, stderr %r" % (r.returncode, r.stderr))
        check(got == golden, "the FIFO's reader got the ADIF (%d bytes)" % len(got))
        check(sorted(os.listdir(d)) == ["contest.DAT", "pipe"], "files %r" % os.listdir(d))
    finally:
        shutil.rmtree(d, ignore_errors=True)


def answer(s, row, prompt, typed, shown):
    s.wait_row(row, prompt, prefix=True)
    s.type(typed)
    s.wait_row(row, prompt + shown, prefix=True)
    s.send("Enter")


def test_menu_rows(ctx):
    dat, golden = example(ctx)
    # At the menu, a log Łódź.DAT: F1, type Łódź. The letters the code page
    # lacks show as a small square, and the file is found.
    with Session(ctx.korvel, name="rows-lodz") as s:
        shutil.copy(os.path.join(ctx.examples, "contest.DAT"), s.path("\u0141\u00f3d\u017a.DAT"))
        s.clear()
        s.start_korvel("2>report.txt")
        s.wait_row(16, logs.MENU[15])
        s.send("F1")
        answer(s, 21, INPUT_Q, "\u0141\u00f3d\u017a", "\u25a0\u00f3d\u25a0")
        answer(s, 22, OUTPUT_Q, "out", "out")
        s.wait_prompt()
        check(s.last_status() == 0, "\u0141\u00f3d\u017a.DAT: exit status 0")
        check(s.read("out.ADI") == golden, "\u0141\u00f3d\u017a.DAT converted as the example")
    # SP-Łódź€-ü as a contest identifier: the keys the code page lacks are
    # refused (with a beep), so the echo and the records agree.
    with Session(ctx.korvel, name="rows-identifier") as s:
        shutil.copy(os.path.join(ctx.examples, "contest.DAT"), s.path("contest.DAT"))
        s.clear()
        s.start_korvel("2>report.txt")
        s.wait_row(16, logs.MENU[15])
        s.send("F2")
        answer(s, 19, "Enter contest identifier: ", "SP-\u0141\u00f3d\u017a\u20ac-\u00fc",
               "SP-\u00f3d-\u00fc")
        answer(s, 22, INPUT_Q, "contest", "contest")
        answer(s, 23, OUTPUT_Q, "out", "out")
        s.wait_prompt()
        check(s.last_status() == 0, "identifier run: exit status 0")
        want = logs.contest_id_records(golden, "SP-\u00f3d-\u00fc".encode("cp437"))
        check(s.read("out.ADI") == want, "the records hold SP-\u00f3d-\u00fc in code page 437")


# ----- logs as Linux users have them: line ends, months, bands, UTF-8 -----

def qso(band=" 20", mode="CW", date="05-Jan-03", time="12:34", serial=1, call="Q1ABC",
        exchange="ANNA        TX"):
    return "%3s%-3s %s %s%5d  %-12s   599  599 %s" % (band, mode, date, time, serial, call,
                                                     exchange)


def records_of(adi):
    """The record lines of an ADIF file of either form (after <eoh>)."""
    body = adi.split(b"<eoh>\r\n", 1)[1]
    return [r for r in body.split(b"\r\n") if r]


def test_log_rows(ctx):
    d = tempfile.mkdtemp(prefix="korvel-e2e-logs-")
    try:
        def convert(name, text, args=(), encoding="latin-1"):
            with open(os.path.join(d, name + ".DAT"), "wb") as f:
                f.write(text.encode(encoding) if isinstance(text, str) else text)
            r = run(ctx, ["-q", "--report=r.txt"] + list(args) + ["-o", "out", name], d)
            check(r.returncode == 0, "%s: status %d %r" % (name, r.returncode, r.stderr))
            adi = open(os.path.join(d, "out.ADI"), "rb").read()
            return records_of(adi), open(os.path.join(d, "r.txt")).read()

        # Row 1: a log of Linux line ends is every line's record, and the
        # report says which line ends were read.
        lines = [qso(serial=i + 1) for i in range(16)]
        recs, report = convert("linux", "\n".join(lines) + "\n")
        check(len(recs) == 16 and all(r.endswith(b"<eor>") and b"\n" not in r for r in recs),
              "16 records, none holding a line feed: %r" % recs[:2])
        check(report.startswith("16 QSOs converted"), report[:80])
        check("Line ends: LF, CR LF and CR" in report, report)
        # The same log with CR LF gives the same records and says nothing of line ends.
        recs_dos, report_dos = convert("dos", "\r\n".join(lines) + "\r\n")
        check(recs_dos == recs and "Line ends" not in report_dos, "CR LF log")

        # Row 2: a month name in the wrong case takes the month before, with a
        # word; the ADIF 3 form reads it in any case.
        log = "\r\n".join([qso(date="28-Feb-03"), qso(date="01-mar-03"), qso(date="01-MAR-03")])
        recs, report = convert("months", log + "\r\n")
        check([r[14:22] for r in recs] == [b"20030228", b"20030201", b"20030201"],
              "classic dates: %r" % [r[14:22] for r in recs])
        check('months.DAT:2: guessed: month "mar" not a month name: the date took 02 from the '
              'line before' in report, report)
        check('months.DAT:3: guessed: month "MAR"' in report, report)
        recs, report = convert("months", log + "\r\n", ["--adif3"])
        check([r[14:22] for r in recs] == [b"20030228", b"20030301", b"20030301"],
              "ADIF 3 dates: %r" % [r[14:22] for r in recs])

        # Row 3: 6 m, 23 cm and 70 cm with a small c convert with --adif3 and
        # are listed; without it the classic table holds.
        log = "\r\n".join([qso(band="  6"), qso(band="23C"), qso(band="70c"), qso()]) + "\r\n"
        recs, report = convert("bands", log)
        check(len(recs) == 1 and 'bands.DAT:1: skipped: band code "  6" not in the table' in report,
              report)
        recs, report = convert("bands", log, ["--adif3"])
        bands = [r.split(b"<band:")[1].split(b"<")[0] for r in recs]
        check(bands == [b"2>6m", b"4>23cm", b"4>70cm", b"3>20m"], "bands %r" % bands)
        check(report.count("converted beyond the classic band table") == 3, report)

        # Row 4: a log saved as UTF-8 is UTF-8 text in the report, and the
        # ADIF 3 form spells its letters from their characters.
        log = "\r\n".join([qso(exchange="JÜRGEN      ZOË")]) + "\r\n"
        recs, report = convert("utf8", log, encoding="utf-8")
        check("(UTF-8 text)" in report and "code-page" not in report, report)
        recs, report = convert("utf8", log, ["--adif3"], encoding="utf-8")
        check(b"<name:6>JURGEN<qth:3>ZOE" in recs[0], recs[0])
        check('written as "JURGEN"' in report, report)
    finally:
        shutil.rmtree(d, ignore_errors=True)
