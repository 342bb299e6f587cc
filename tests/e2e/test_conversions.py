"""What a conversion writes and reports, seen as a user sees it: the binary
run on small logs, its files, its exit status and its --check lines. The
expectations come from the band plan, the Cabrillo and Unicode tables and
the manual, not from the program's own tables."""

import os
import re
import shutil
import subprocess
import tempfile
import time
import unicodedata

from harness import check, require_locale


def line(band=" 20", mode="CW", date="05-Jan-03", time="12:01", serial=1, call="Q5MYX",
         exch=b"146"):
    """One log line in the logger's fixed columns (the exchange from column 54)."""
    head = "%3s%-3s %s %s%5d  %-15s599  599 " % (band, mode, date, time, serial, call)
    return head.encode("latin-1") + exch + b"\r\n"


class Dir:
    def __init__(self):
        self.path = tempfile.mkdtemp(prefix="korvel-e2e-conv-")

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        shutil.rmtree(self.path, ignore_errors=True)

    def write(self, name, data):
        with open(os.path.join(self.path, name), "wb") as f:
            f.write(data)

    def read(self, name):
        with open(os.path.join(self.path, name), "rb") as f:
            return f.read()

    def exists(self, name):
        return os.path.exists(os.path.join(self.path, name))

    def run(self, ctx, args, env=None):
        return subprocess.run([ctx.korvel] + args, cwd=self.path, stdin=subprocess.DEVNULL,
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=120,
                              env=env)


def records(adi):
    """The records after the header, each as {field: value}, by call."""
    body = adi.split(b"<eoh>", 1)[1]
    out = {}
    for rec in body.split(b"<eor>")[:-1]:
        fields = {}
        for m in re.finditer(rb"<(\w+):(\d+)(?::\w)?>", rec):
            n = int(m.group(2))
            fields[m.group(1).decode()] = rec[m.end():m.end() + n]
        out[fields.get("call", b"").decode("latin-1")] = fields
    return out


def check_all(bad, what):
    check(not bad, "%s:\n  %s" % (what, "\n  ".join(bad)))


# Today's band plan, by hand: the three columns the logger writes and the
# ADIF band. The classic eleven come first; the rest only with --adif3.
CLASSIC_BANDS = [("160", "160m"), (" 80", "80m"), (" 40", "40m"), (" 30", "30m"),
                 (" 20", "20m"), (" 17", "17m"), (" 15", "15m"), (" 12", "12m"),
                 (" 10", "10m"), ("  2", "2m"), ("70C", "70cm")]
TODAYS_BANDS = [("630", "630m"), ("560", "560m"), (" 60", "60m"), ("  8", "8m"), ("  6", "6m"),
                ("  5", "5m"), ("  4", "4m"), ("70c", "70cm"), ("33C", "33cm"), ("33c", "33cm"),
                ("23C", "23cm"), ("23c", "23cm"), ("13C", "13cm"), ("13c", "13cm"),
                (" 9C", "9cm"), (" 9c", "9cm"), (" 6C", "6cm"), (" 6c", "6cm"),
                (" 3C", "3cm"), (" 3c", "3cm")]
NO_BANDS = [" 6m", "6  ", "20 ", "  1", " 3M", " 24", "222", " 1C", "70m"]


def test_band_codes_in_each_form(ctx):
    """Every code of the band plan gives its own band with --adif3; without
    it only the classic eleven are converted and the others skipped."""
    codes = [c for c, _ in CLASSIC_BANDS + TODAYS_BANDS] + NO_BANDS
    calls = {code: "Q1A%c%c" % (65 + i // 26, 65 + i % 26) for i, code in enumerate(codes)}
    with Dir() as d:
        d.write("b.DAT", b"".join(line(band=c, serial=i + 1, call=calls[c])
                                  for i, c in enumerate(codes)))
        bad = []
        r = d.run(ctx, ["b"])
        check(r.returncode == 0, "classic run: %d %r" % (r.returncode, r.stderr))
        classic = records(d.read("b.ADI"))
        r = d.run(ctx, ["--adif3", "-o", "b3", "b"])
        check(r.returncode == 0, "--adif3 run: %d %r" % (r.returncode, r.stderr))
        today = records(d.read("b3.ADI"))
        listing = d.run(ctx, ["--check", "b"]).stdout.decode("latin-1")
        for code, band in CLASSIC_BANDS:
            # The classic form keeps the logger's own "70Cm".
            want = "70Cm" if code == "70C" else band
            got = classic.get(calls[code], {}).get("band")
            if got != want.encode():
                bad.append("classic %r: band %r, want %r" % (code, got, want))
        for code, band in CLASSIC_BANDS + TODAYS_BANDS:
            got = today.get(calls[code], {}).get("band")
            if got != band.encode():
                bad.append("--adif3 %r: band %r, want %r" % (code, got, band))
        for i, code in enumerate(codes):
            skipped = 'b.DAT:%d: skipped: band code "%s" not in the table' % (i + 1, code)
            if code in dict(TODAYS_BANDS) or code in NO_BANDS:
                if calls[code] in classic:
                    bad.append("classic %r: converted, the classic table has no such band" % code)
                if skipped not in listing:
                    bad.append("classic %r: no %r" % (code, skipped))
        for code in NO_BANDS:
            if calls[code] in today:
                bad.append("--adif3 %r: converted, no band has that code" % code)
        check_all(bad, "band codes")


def test_a_month_that_is_none(ctx):
    """--adif3 leaves out the date of a record whose month is no month name,
    and the report says so; the classic form takes the month of the line
    before, as it always has; a month in other capitals is a month to ADIF 3."""
    with Dir() as d:
        d.write("m.DAT", line(call="Q1AA", date="05-Jan-03") +
                line(call="Q1AB", date="06-Xyz-03") +
                line(call="Q1AC", date="07-FEB-03") +
                line(call="Q1AD", date="08-J n-03"))
        check(d.run(ctx, ["--adif3", "m"]).returncode == 0, "--adif3 run")
        recs = records(d.read("m.ADI"))
        bad = []
        want = {"Q1AA": b"20030105", "Q1AB": None, "Q1AC": b"20030207", "Q1AD": None}
        for call, date in want.items():
            got = recs.get(call, {}).get("qso_date")
            if got != date:
                bad.append("--adif3 %s: qso_date %r, want %r" % (call, got, date))
        listing = d.run(ctx, ["--check", "--adif3", "m"]).stdout.decode()
        for n, month in ((2, "Xyz"), (4, "J n")):
            text = 'm.DAT:%d: LoTW, ADIF 3: month "%s" not a month name in any case: ' \
                   'the date is left out' % (n, month)
            if text not in listing:
                bad.append("no %r in\n%s" % (text, listing))
        check(d.run(ctx, ["-o", "c", "m"]).returncode == 0, "classic run")
        classic = records(d.read("c.ADI"))
        if classic.get("Q1AB", {}).get("qso_date") != b"20030106":
            bad.append("classic Q1AB: %r, want the month of the line before" % classic.get("Q1AB"))
        check_all(bad, "months")


def test_call_signs_in_any_case(ctx):
    """The held blocks 1A, 1M and 1S are calls in lower case too: as
    --station-callsign and as the log's call."""
    with Dir() as d:
        good = ["1a1abc", "1m1ab", "1s1ab", "1S1ab", "q1abc"]
        bad_calls = ["1b1ab", "1B1AB", "0k1ab", "11abc"]
        d.write("c.DAT", b"".join(line(call=c, serial=i + 1)
                                  for i, c in enumerate(good + bad_calls)))
        bad = []
        for c in good:
            r = d.run(ctx, ["--station-callsign=" + c, "-o", "-", "c"])
            if r.returncode != 0 or b"<station_callsign:%d>%s" % (len(c), c.upper().encode()) \
                    not in r.stdout:
                bad.append("--station-callsign=%s: %d %r" % (c, r.returncode, r.stderr[-80:]))
        for c in bad_calls:
            r = d.run(ctx, ["--station-callsign=" + c, "c"])
            if r.returncode != 2:
                bad.append("--station-callsign=%s: status %d, want 2" % (c, r.returncode))
        r = d.run(ctx, ["--check", "c"])
        listing = r.stdout.decode()
        if r.returncode != 3:
            bad.append("--check: status %d, want 3 for the calls LoTW refuses" % r.returncode)
        for i, c in enumerate(good + bad_calls):
            finding = 'c.DAT:%d: LoTW: call "%s" is not a call sign' % (i + 1, c)
            if (finding in listing) != (c in bad_calls):
                bad.append("log call %s: %s" % (c, "refused" if c in good else "not refused"))
        check_all(bad, "call signs")


def test_brackets_in_values_the_user_gave(ctx):
    """A value given on the command line goes into every record: a bracket in
    it is a finding for the lenient readers, and --adif3 writes it otherwise."""
    cases = [
        (["-c", "<eoh>"], 'lenient: contest_id "<eoh>" holds "<eoh>": PyQSO imports nothing'),
        (["-C", "<eor>"], 'lenient: comment "<eor>" holds "<eor>": the record is read as two'),
        (["--comment=A<B", "-x", "54-57:name"],
         'lenient: name "A<B 146" holds "<": the value ends there and what follows is misread'),
        (["--comment=<eoh>", "-x", "54-57:name"],
         'lenient: name "<eoh> 146" holds "<eoh>": PyQSO imports nothing'),
        (["--adif3", "-c", "A>B"], 'changed: contest_id "A>B" written as "A)B"'),
        (["--adif3", "--comment=A<B", "-x", "54-57:name"],
         'changed: name "A<B 146" written as "A(B 146"'),
    ]
    with Dir() as d:
        d.write("v.DAT", line(serial=1) + line(serial=2, call="Q5MYA"))
        bad = []
        for args, finding in cases:
            r = d.run(ctx, ["--check"] + args + ["v"])
            out = r.stdout.decode("latin-1")
            for n in (1, 2):
                if "v.DAT:%d: %s" % (n, finding) not in out:
                    bad.append("%r: line %d lacks %r in\n%s" % (args, n, finding, out))
        check_all(bad, "brackets")


def test_code_page_letter_in_the_additional_comment(ctx):
    """The F5 mode's comment is written in the code page: a letter outside
    ASCII is the strict readers' finding and PyQSO's (it reads UTF-8), and
    --adif3 spells it."""
    require_locale("C.UTF-8")  # the option's text is read in the locale's encoding
    with Dir() as d:
        d.write("k.DAT", line())
        env = dict(os.environ, LANG="C.UTF-8", LC_ALL="C.UTF-8")
        r = d.run(ctx, ["--check", "--comment=\u00c4b", "-x", "54-57:name", "k"], env=env)
        out = r.stdout.decode("latin-1")
        want = 'k.DAT:1: ADIF 3, lenient: name "\\x8eb 146" holds bytes outside ASCII (code-page text)'
        check(want in out, "no %r in\n%s" % (want, out))
        check(r.returncode == 3, "status %d, want 3: strict readers refuse it" % r.returncode)
        r = d.run(ctx, ["--check", "--comment=Ab", "-x", "54-57:name", "k"], env=env)
        check("outside ASCII" not in r.stdout.decode("latin-1") and r.returncode == 0,
              "plain comment: %d %r" % (r.returncode, r.stdout))
        r = d.run(ctx, ["--adif3", "--comment=\u00c4b", "-x", "54-57:name", "k"], env=env)
        check(b"<name:6>Ab 146" in d.read("k.ADI"), "--adif3: %r" % d.read("k.ADI"))


def test_dupes_need_a_mode(ctx):
    """Two QSOs without a mode are no dupes of each other, whatever their call
    and band; with a mode of one category they are."""
    with Dir() as d:
        d.write("d.DAT", line(band=" 30", mode="", serial=1, call="Q1ABC") +
                line(band=" 30", mode="", serial=2, call="Q1ABC", time="12:02") +
                line(band=" 30", mode="   ", serial=3, call="Q1ABC", time="12:03") +
                line(band=" 30", mode="PSK", serial=4, call="Q1ABD", time="12:04") +
                line(band=" 30", mode="PSK", serial=5, call="Q1ABD", time="12:05") +
                line(band=" 30", mode="SSB", serial=6, call="Q1ABE", time="12:06") +
                line(band=" 30", mode="USB", serial=7, call="Q1ABE", time="12:07"))
        out = d.run(ctx, ["--check", "d"]).stdout.decode()
        dupes = re.findall(r"^d\.DAT:\d+: dupe of .*$", out, re.M)
        check(dupes == ["d.DAT:5: dupe of line 4 (Q1ABD 30m DG)",
                        "d.DAT:7: dupe of line 6 (Q1ABE 30m PH)"], "dupes: %r" % dupes)
        check("; 2 dupes" in out, "counts: %r" % out[-200:])


# Cabrillo 3.0's frequency words for the bands every contest form keeps, and
# its mode words.
CABRILLO_BANDS = [("160", "1800"), (" 80", "3500"), (" 40", "7000"), (" 20", "14000"),
                  (" 15", "21000"), (" 10", "28000"), ("  6", "50"), ("  4", "70"),
                  ("  2", "144"), ("70C", "432"), ("70c", "432"), ("33C", "902"), ("23C", "1.2G"),
                  ("13C", "2.3G"), (" 9C", "3.4G"), (" 6C", "5.7G"), (" 3C", "10G"), (" 3c", "10G")]
CABRILLO_MODES = [("CW", "CW"), ("SSB", "PH"), ("USB", "PH"), ("LSB", "PH"), ("AM", "PH"),
                  ("PH", "PH"), ("FM", "FM"), ("RTT", "RY"), ("PSK", "DG")]


def test_cabrillo_words(ctx):
    """Each band's frequency word and each mode's word on its QSO line; a
    call the robot cannot read as one word puts its QSO on an X-QSO: line."""
    lines = []
    want = {}
    for band, freq in CABRILLO_BANDS:
        # A band the contest does not use may go on an X-QSO: line: its
        # frequency word is the band's all the same.
        lines.append((band, "CW", "Q1B%02d" % len(lines), freq, "CW", None))
    for mode, word in CABRILLO_MODES:
        lines.append((" 20", mode, "Q1M%02d" % len(lines), "14000", word, "QSO:"))
    for call in ("Q5M\tC", "Q5M C", ""):
        lines.append((" 20", "CW", call, "14000", "CW", "X-QSO:"))
    with Dir() as d:
        d.write("c.DAT", b"".join(line(band=b, mode=m, call=c, serial=i + 1)
                                  for i, (b, m, c, _, _, _) in enumerate(lines)))
        r = d.run(ctx, ["--cabrillo", "-c", "CQ-WW-CW", "--exchange-sent=14", "--station-callsign=Q1XYZ", "c"])
        check(r.returncode == 0, "status %d %r" % (r.returncode, r.stderr))
        qsos = [l for l in d.read("c.LOG").decode("latin-1").split("\r\n")
                if l.startswith(("QSO:", "X-QSO:"))]
        check(len(qsos) == len(lines), "%d QSO lines for %d log lines" % (len(qsos), len(lines)))
        bad = []
        for got, (band, mode, call, freq, word, tag) in zip(qsos, lines):
            words = got.split()
            what = "%r %r %r" % (band, mode, call)
            if tag and words[0] != tag:
                bad.append("%s: %r, want %s" % (what, got, tag))
            if tag != "X-QSO:" and (words[1] != freq or words[2] != word):
                bad.append("%s: %r, want %s %s" % (what, got, freq, word))
        check_all(bad, "Cabrillo QSO lines")


def test_cabrillo_header_lines_of_our_own(ctx):
    """A header line the Cabrillo form writes itself cannot be given again."""
    with Dir() as d:
        d.write("h.DAT", line())
        bad = []
        for h in ("START-OF-LOG: 3.0", "CREATED-BY: ME", "CONTEST: CQ-WW-SSB",
                  "CALLSIGN: Q1XYZ", "END-OF-LOG: x", "QSO: 14000 CW", "X-QSO: 14000 CW"):
            r = d.run(ctx, ["--cabrillo", "-c", "CQ-WW-CW", "--exchange-sent=14", "--station-callsign=Q1XYZ",
                            "--cabrillo-header=" + h, "h"])
            if r.returncode != 2 or d.exists("h.LOG") or h.encode() not in r.stderr:
                bad.append("%r: status %d, %s, %r" % (h, r.returncode,
                                                      "written" if d.exists("h.LOG") else "",
                                                      r.stderr))
            if d.exists("h.LOG"):
                os.remove(os.path.join(d.path, "h.LOG"))
        check_all(bad, "header lines")


def test_band_and_mode_table_with_many_modes(ctx):
    """Beyond eight modes the rarest share the "other" column; no count is
    lost from the rows."""
    modes = ["CW", "SSB", "FM", "RTT", "AM", "PSK", "USB", "LSB", "PH"]
    with Dir() as d:
        def table(modes_used):
            log = b""
            n = 0
            for i, m in enumerate(modes_used):
                for k in range(len(modes_used) - i):
                    n += 1
                    log += line(mode=m, serial=n, call="Q1A%c%c" % (65 + i, 65 + k))
            d.write("t.DAT", log)
            out = d.run(ctx, ["--check", "t"]).stdout.decode()
            rows = out.split("QSOs by band and mode:\n", 1)[1].split("\n")[:3]
            return [r.split() for r in rows]

        got = table(modes)
        check(got[0] == ["band", "CW", "SSB", "FM", "RTT", "AM", "PSK", "USB", "other", "total"],
              "nine modes, head %r" % got[0])
        check(got[1] == ["20m", "9", "8", "7", "6", "5", "4", "3", "3", "45"],
              "nine modes, 20m %r" % got[1])
        got = table(modes[:8])
        check(got[0] == ["band"] + modes[:8] + ["total"], "eight modes, head %r" % got[0])
        check(got[1] == ["20m", "8", "7", "6", "5", "4", "3", "2", "1", "36"],
              "eight modes, 20m %r" % got[1])


def test_long_report_leaves_no_file_behind(ctx):
    """A report too long to keep in memory goes through a temporary file that
    no one else sees and that is gone when the run ends, and the report file
    still holds every finding."""
    with Dir() as d:
        n = 40000
        d.write("l.DAT", b"".join(line(time="25:%02d" % (i % 60), serial=i % 99999 + 1,
                                       call="Q1A%c%c" % (65 + i // 26 % 26, 65 + i % 26))
                                  for i in range(n)))
        tmp = os.path.join(d.path, "tmp")
        os.mkdir(tmp)
        env = dict(os.environ, TMPDIR=tmp)
        r = d.run(ctx, ["--check", "--report=r.txt", "l"], env=env)
        check(r.returncode == 3, "status %d" % r.returncode)
        left = os.listdir(tmp)
        check(left == [], "left in TMPDIR: %r" % left)
        report = d.read("r.txt").decode()
        times = len(re.findall(r"^l\.DAT:\d+: .*time_on \"25\d\d\"", report, re.M))
        check(times == n, "%d time findings in the report, want %d" % (times, n))

        # A run that is killed leaves nothing either: the file has no name
        # from the moment it is there. The log comes through a pipe that is
        # held open, so the run waits with its findings in the file.
        p = subprocess.Popen([ctx.korvel, "--check", "-"], cwd=d.path, stdin=subprocess.PIPE,
                             stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=env)
        try:
            p.stdin.write(d.read("l.DAT"))
            p.stdin.flush()
            spill = None
            deadline = time.monotonic() + 20
            while spill is None and time.monotonic() < deadline and p.poll() is None:
                for fd in os.listdir("/proc/%d/fd" % p.pid):
                    try:
                        target = os.readlink("/proc/%d/fd/%s" % (p.pid, fd))
                    except OSError:
                        continue
                    if os.path.basename(target).startswith("korvel-report-"):
                        spill = target
                time.sleep(0.005)
            check(spill is not None, "no findings file open while the run waits")
            check(spill.endswith(" (deleted)"), "the findings file has a name: %r" % spill)
            check(os.listdir(tmp) == [], "in TMPDIR during the run: %r" % os.listdir(tmp))
        finally:
            p.kill()
            p.wait()
        check(os.listdir(tmp) == [], "left in TMPDIR by a killed run: %r" % os.listdir(tmp))


# The documented spellings of the letters that have no mark to lose.
OWN_SPELLINGS = {
    "\u00c6": "AE", "\u00d0": "D", "\u00d7": "x", "\u00d8": "O", "\u00de": "Th", "\u00df": "ss",
    "\u00e6": "ae", "\u00f0": "d", "\u00f7": "/", "\u00f8": "o", "\u00fe": "th",
    "\u0110": "D", "\u0111": "d", "\u0126": "H", "\u0127": "h", "\u0131": "i", "\u0132": "IJ",
    "\u0133": "ij", "\u0138": "k", "\u013f": "L", "\u0140": "l", "\u0141": "L", "\u0142": "l",
    "\u0149": "n", "\u014a": "N", "\u014b": "n", "\u0152": "OE", "\u0153": "oe", "\u0166": "T",
    "\u0167": "t", "\u017f": "s",
}
# The signs of Latin-1 the manual lists.
SIGNS = {"\u00ab": '"', "\u00bb": '"', "\u00a8": '"', "\u00b4": "'", "\u00ac": "-",
         "\u00b7": ".", "\u00bf": "?", "\u00a1": "!", "\u00a3": "L", "\u00a5": "Y",
         "\u00a2": "c", "\u00a9": "(c)", "\u00ae": "(R)", "\u00b1": "+-", "\u00bd": "1/2",
         "\u00bc": "1/4", "\u00be": "3/4", "\u00b2": "2", "\u00b0": "o"}


def spelling(ch):
    if ch in OWN_SPELLINGS:
        return OWN_SPELLINGS[ch]
    if ch in SIGNS:
        return SIGNS[ch]
    base = unicodedata.normalize("NFD", ch)[0]
    assert base.isascii() and base.isalpha(), "U+%04X has no base letter" % ord(ch)
    return base


def test_utf8_letters_spelled_in_ascii(ctx):
    """Each letter of U+00C0 to U+017F, and the listed signs, in a UTF-8 name
    is written in --adif3 as the manual spells it; an overlong or surrogate
    sequence makes the name code-page text."""
    chars = [chr(c) for c in range(0xC0, 0x180)] + list(SIGNS)
    cases = [(("x" + ch + "y").encode(), "x" + spelling(ch) + "y") for ch in chars]
    # Not UTF-8: each byte is the code page's (E0 alpha, 80 C-cedilla).
    cases += [(b"x\xe0\x80\x80y", "xaCCy"), (b"x\xc0\x80y", "x+Cy"), (b"x\xed\xa0\x80y", "xfaCy"),
              (b"x\xf0\x8f\xbf\xbfy", "x=A++y"), (b"x\xf4\x90\x80\x80y", "x?ECCy"),
              (b"x\xc1\xbfy", "x++y"), (b"x\xc3\xa6y", "xaey")]
    with Dir() as d:
        d.write("u.DAT", b"".join(line(call="Q1A%c%c" % (65 + i // 26, 65 + i % 26), exch=raw,
                                       serial=i + 1)
                                  for i, (raw, _) in enumerate(cases)))
        r = d.run(ctx, ["--adif3", "-x", "54-77:name", "u"])
        check(r.returncode == 0, "status %d %r" % (r.returncode, r.stderr))
        recs = records(d.read("u.ADI"))
        bad = []
        for i, (raw, want) in enumerate(cases):
            got = recs.get("Q1A%c%c" % (65 + i // 26, 65 + i % 26), {}).get("name")
            if got != want.encode():
                bad.append("%r: %r, want %r" % (raw, got, want))
        check_all(bad, "spellings")


def test_invisible_characters_quoted_in_names(ctx):
    """A log's name that holds a character showing nothing or turning the text
    around is written escaped in the message, from each end of its run; a
    letter beside them is written as it is."""
    # In the C locale every byte above 127 is escaped, these among them.
    require_locale("C.UTF-8")
    env = dict(os.environ, LANG="C.UTF-8", LC_ALL="C.UTF-8")
    with Dir() as d:
        bad = []
        for c in ("\u00ad", "\u2060", "\u206a", "\u206f", "\ufeff", "\U000e0001", "\U000e01ef"):
            name = "a" + c + "b"
            octal = "".join("\\%03o" % b for b in c.encode())
            want = "korvel: 'a'$'%s''b.DAT': No such file or directory" % octal
            r = d.run(ctx, [name], env=env)
            err = r.stderr.decode("utf-8", "replace")
            if r.returncode != 1 or want not in err:
                bad.append("U+%04X: %d %r" % (ord(c), r.returncode, err))
        r = d.run(ctx, ["a\u00e9b"], env=env)
        if "korvel: a\u00e9b.DAT: No such file or directory" not in r.stderr.decode("utf-8"):
            bad.append("U+00E9: %r" % r.stderr)
        check_all(bad, "quoted names")
