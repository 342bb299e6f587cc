"""The conversion report as a user meets it: after a run at an 80 x 25
terminal the final screen stays in view (the report takes at most five
lines, none wider than the terminal), and --check lists every finding on
standard output the way a linter does, with a status that says whether a
reader would refuse a record."""

import os
import re
import shutil
import subprocess
import sys
import tempfile

import logs
from harness import Session, check

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "readers"))
import damaged_log  # noqa: E402

FINDING = re.compile(rb"^LOG\.DAT:(\d+): ")


def report_rows(rows):
    """The rows between the summary row (and the row the screen leaves below
    it) and the shell prompt."""
    at = max(i for i, r in enumerate(rows) if r.startswith("Number of converted QSOs"))
    end = max(i for i, r in enumerate(rows) if r.strip())  # the prompt
    while at + 1 < end and not rows[at + 1].strip():
        at += 1
    return rows[at + 1:end]


def test_final_screen_stays_in_view(ctx):
    cases = [("contest", open(os.path.join(ctx.examples, "contest.DAT"), "rb").read(), 290),
             ("LOG", damaged_log.make()[0], 515)]
    for base, data, records in cases:
        with Session(ctx.korvel, name="report-" + base) as s:
            s.write(base + ".DAT", data)
            s.clear()
            s.start_korvel(base)
            s.wait_prompt()
            rows = s.rows()
            # Nothing scrolled away: the banner right below the command line,
            # the summary row below the progress frame.
            check(rows[1:4] == logs.BANNER, "%s: banner left: %r" % (base, rows[:5]))
            check(logs.summary(records).rstrip() in [r.rstrip() for r in rows],
                  "%s: summary row left: %r" % (base, rows))
            report = report_rows(rows)
            check(1 <= len(report) <= 5, "%s: %d report rows: %r" % (base, len(report), report))
            check(report[0].startswith("korvel: %d QSOs converted; LoTW would refuse " % records),
                  "%s: the counts first: %r" % (base, report))
            check(re.match(r"korvel --check %s\.DAT lists all \d+$" % base, report[-1].rstrip()),
                  "%s: the way to the whole list last: %r" % (base, report))


def test_final_screen_stays_in_view_with_a_long_name(ctx):
    """Five directories of 60 characters before the log's name: every row
    of the report still fits one row of the terminal."""
    deep = "/".join(("%d" % n) * 60 for n in range(1, 6))
    with Session(ctx.korvel, name="report-deep") as s:
        os.makedirs(s.path(deep))
        s.write(deep + "/LOG.DAT", damaged_log.make()[0])
        s.shell("d=" + deep)
        s.clear()
        s.start_korvel('"$d/LOG"')
        s.wait_prompt()
        rows = s.rows()
        check(rows[1:4] == logs.BANNER, "banner left: %r" % rows[:5])
        # The screen's rows below the summary hold the rest of the long
        # "Converting" line: the report starts at its counts.
        after = report_rows(rows)
        first = [i for i, r in enumerate(after) if r.startswith("korvel: 515 QSOs converted; ")]
        check(first, "the counts: %r" % after)
        report = after[first[0]:]
        check(1 <= len(report) <= 5, "%d report rows: %r" % (len(report), report))
        check(all(len(r) <= 80 for r in report), "rows of 80 columns at most: %r" % report)
        check(re.match(r"korvel --check on this log lists all \d+$", report[-1].rstrip()),
              "the way to the whole list last: %r" % report)
        check(s.last_status() == 0, "status 0")


def run(ctx, args, cwd):
    return subprocess.run([ctx.korvel] + args, cwd=cwd, stdin=subprocess.DEVNULL,
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=60)


def test_check_is_a_linter(ctx):
    d = tempfile.mkdtemp(prefix="korvel-e2e-report-")
    try:
        with open(os.path.join(d, "LOG.DAT"), "wb") as f:
            f.write(damaged_log.make()[0])
        shutil.copy(os.path.join(ctx.examples, "contest.DAT"), d)

        r = run(ctx, ["--check", "LOG"], d)
        check(r.returncode == 3, "a log with refused records: status %d" % r.returncode)
        check(r.stderr == b"", "nothing on stderr: %r" % r.stderr[:200])
        check(sorted(os.listdir(d)) == ["LOG.DAT", "contest.DAT"], "nothing written: %r" %
              os.listdir(d))
        lines = r.stdout.split(b"\n")
        check(lines[-1] == b"", "the output ends in a line end")
        lines = lines[:-1]
        findings = [l for l in lines if FINDING.match(l)]
        numbers = [int(FINDING.match(l).group(1)) for l in findings]
        check(numbers == sorted(numbers), "findings in input order")
        # Only findings, the table after them, then one line of counts.
        check(lines[:len(findings)] == findings, "findings first: %r" % lines[:3])
        check(lines[-1].startswith(b"LOG.DAT: 515 QSOs checked; LoTW would refuse 135, strict "
                                   b"ADIF readers 132, lenient readers alter 137; 3 lines skipped, 3 empty, "
                                   b"1 not a QSO;"),
              "counts last: %r" % lines[-1])
        check(b"QSOs by band and mode:" in lines, "the band and mode table")
        check(all(max(l) < 128 for l in lines if l), "plain ASCII")
        for want in (b'LOG.DAT:152: LoTW: call "Q1 ABC" is not a call sign',
                     b'LOG.DAT:381: lenient: name "<eoh>" holds "<eoh>": PyQSO imports nothing '
                     b'from this file',
                     b'LOG.DAT:83: skipped: band code "  6" not in the table'):
            check(want in findings, "%r listed" % want)

        # The run's short form points at the same number of findings.
        conv = run(ctx, ["LOG"], d)
        check(conv.returncode == 0, "a run without --strict: status %d" % conv.returncode)
        said = re.search(rb"korvel --check LOG\.DAT lists all (\d+)\n$", conv.stderr)
        check(said and int(said.group(1)) == len(findings),
              "%d findings, the run says %r" % (len(findings), conv.stderr[-80:]))
        check(len(conv.stderr.split(b"\n")) - 1 <= 5, "five lines at most: %r" % conv.stderr)
        check(run(ctx, ["--strict", "LOG"], d).returncode == 3, "--strict: status 3")

        # --report=FILE holds the same findings, after the counts.
        r2 = run(ctx, ["--check", "--report=r.txt", "LOG"], d)
        text = open(os.path.join(d, "r.txt"), "rb").read().split(b"\n")
        check([l for l in text if FINDING.match(l)] == findings, "the report file's findings")
        check(text[0].startswith(b"515 QSOs checked;"), "the file's counts: %r" % text[0])
        check(r2.stdout == r.stdout, "the same listing with --report")
        # -q: the counts alone.
        q = run(ctx, ["--check", "-q", "LOG"], d)
        check(q.stdout == lines[-1] + b"\n" and q.returncode == 3, "-q: %r" % q.stdout)

        # A log no reader refuses: --check says 0; --strict counts its line
        # whose date took the month of the line before ("JAN"), and says 3.
        for args, status in ((["--check", "contest"], 0), (["--strict", "-q", "contest"], 3)):
            c = run(ctx, args, d)
            check(c.returncode == status, "%s: status %d" % (" ".join(args), c.returncode))
        # The example's title and last line are no findings: the short form
        # shows its first QSO finding, and the note names them once.
        c = run(ctx, ["-o", "title", "contest"], d)
        check(b"contest.DAT:1:" not in c.stderr and b"contest.DAT:297:" not in c.stderr and
              b"\ncontest.DAT:121: guessed: " in c.stderr, "no title finding: %r" % c.stderr)
        c = run(ctx, ["--check", "contest"], d)
        check(c.stdout.count(b"Not QSOs, left out: lines 1 (the title), 297 (the end).\n") == 1,
              "the note on the title and the end: %r" % c.stdout[-600:])
        # A piped log cannot be read again: the short form says how to list
        # all, and --report=FILE lists as many.
        log = open(os.path.join(d, "LOG.DAT"), "rb").read()
        for args in ([], ["--adif3"]):
            p = subprocess.run([ctx.korvel] + args + ["-o", "piped", "-"], cwd=d, input=log,
                               stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=60)
            last = p.stderr.split(b"\n")[-2]
            said = re.match(rb"korvel --check%s on the saved log, or --report=FILE, lists all "
                            rb"(\d+)$" % b"".join(b" " + a.encode() for a in args), last)
            check(p.returncode == 0 and said, "piped %r: %r" % (args, p.stderr[-200:]))
            check(len(p.stderr.split(b"\n")) - 1 <= 5 and
                  all(len(l) <= 80 for l in p.stderr.split(b"\n")), "five rows of 80 at most")
            p = subprocess.run([ctx.korvel] + args + ["-q", "--report=piped.txt", "-o", "piped",
                                                      "-"], cwd=d, input=log,
                               stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=60)
            listed = [l for l in open(os.path.join(d, "piped.txt"), "rb").read().split(b"\n")
                      if re.match(rb"-:\d+: ", l)]
            check(len(listed) == int(said.group(1)), "--report=FILE lists %d of %s" % (
                len(listed), said.group(1)))
        # With --adif3 the ADIF 3 form is judged, and the command says so.
        conv = run(ctx, ["--adif3", "LOG"], d)
        said = re.search(rb"korvel --check --adif3 LOG\.DAT lists all (\d+)\n$", conv.stderr)
        check(said, "the command with --adif3: %r" % conv.stderr[-80:])
        r3 = run(ctx, ["--check", "--adif3", "LOG"], d)
        check(len([l for l in r3.stdout.split(b"\n") if FINDING.match(l)]) == int(said.group(1)),
              "--check --adif3 lists what the run said")
    finally:
        shutil.rmtree(d, ignore_errors=True)
