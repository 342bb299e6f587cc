"""Contest logs for the end-to-end tests, and what the screens and the
converted files must show for them, worked out here from the program's rules
rather than taken from the program."""

import re

BANNER = [
    "KORVEL v. 1.6",
    "MIRA LOG (.dat) to ADIF (.adi) conversion utility",
    "Copyright (C) 2026 The KORVEL developers",
]

MENU = BANNER + [
    "",
    "",
    "Press: [F1] - automatic NAME/QTH or COMMENTS mode",
    "       [F2] - CONTEST_ID mode",
    "       [F3] - CONTEST IDENTIFIER into COMMENTS field",
    "       [F4] - Choose more columns",
    "       [F5] - Choose more columns with additional comment",
    "       [F6] - Quit",
    "",
    "",
    "       [F10] - help",
    "",
    "       *** Empty filename means QUIT! ***",
]
# Foreground of each menu row's text (None: an empty row).
MENU_COLOURS = [11, 11, 11, None, None, 14, 14, 14, 14, 14, 14, None, None, 14, None, 11]

HEADER = b"header <adif_ver:3>1.6\r\nFrom KORVEL conversion utility by VORAX.<eoh>\r\n"


def qso_line(serial, call="Q1ABC", exchange="ANNA        TX", band=" 20", time="12:34"):
    """A contest log line in the fixed-column layout (without its CR LF)."""
    return "%sCW  05-Jan-03 %s%5d  %-15s599  599 %s" % (band, time, serial, call, exchange)


def small_log(n=3):
    lines = [qso_line(i + 1) for i in range(n)]
    lines.append(qso_line(99, band=" 6m"))  # no such band: rejected
    return ("\r\n".join(lines) + "\r\n").encode("latin-1")


def generated_log(accepted=100, rejected=100):
    """A log of at least 8000 bytes whose bar stops about half way: the
    rejected lines at the end make the size grow but not the QSO counter."""
    lines = [qso_line(i + 1, call="Q%dX%s" % (i % 10, chr(65 + i % 26) * 2)) for i in range(accepted)]
    lines += [qso_line(500 + i, band=" 6m") for i in range(rejected)]
    data = ("\r\n".join(lines) + "\r\n").encode("latin-1")
    assert len(data) >= 8000
    return data, accepted, rejected


def log_of_78000_bytes(accepted=700):
    """A log of exactly 78000 bytes: a rejected line first, then `accepted`
    QSO lines padded past position 77 (which is never read). With 78000
    bytes the expected count is 1000, and the figures of the progress rules
    say where the bar stops: counter 140 is the first step (columns 12 and
    13), and counter 700 gives step 28, not 29, since 700 / 1000 taken to
    single precision lies just below 0.7."""
    lines = [qso_line(i + 1, call="Q%dX%s" % (i % 10, chr(65 + i % 26) * 2)).ljust(109)
             for i in range(accepted)]
    body = ("\r\n".join(lines) + "\r\n").encode("latin-1")
    rejected = ("XXX" + " " * (78000 - len(body) - 5)).encode("latin-1") + b"\r\n"
    data = rejected + body
    assert len(data) == 78000, len(data)
    return data


# The bar after the 700 records of log_of_78000_bytes: steps 1 to 28 fill
# columns 12 to 40 (step s fills s + 11 and s + 12), columns 41 to 51 stay
# shaded.
BAR_AFTER_700_OF_78000 = [True] * 29 + [False] * 11


def progress_rows(input_base, output_base, bar):
    """Rows 9 to 13 of a run with the progress display."""
    return [
        " " * 9 + "Converting %s.dat to %s.adi" % (input_base, output_base),
        " " * 9 + "\u250c" + "\u2500" * 42 + "\u2510",
        " " * 9 + "\u2502 " + "".join("\u2588" if b else "\u2591" for b in bar) + " \u2502",
        " " * 9 + "\u2514" + "\u2500" * 42 + "\u2518",
        " " * 9 + "0\u25cb" + " " * 14 + "50" + " " * 19 + "100%",
    ]


_CLASSIC_BANDS = {"160": "160m", " 80": "80m", " 40": "40m", " 30": "30m", " 20": "20m",
                  " 17": "17m", " 15": "15m", " 12": "12m", " 10": "10m", "  2": "2m",
                  "70C": "70Cm"}


def expected_adi(data):
    """The ADIF file the automatic mode makes of a log of qso_line() lines
    (CR LF ended, names and QTHs without digits, every line whole), worked
    out from the column layout."""
    out = HEADER
    for line in data.decode("latin-1").split("\r\n"):
        band = _CLASSIC_BANDS.get(line[:3])
        if band is None:
            continue
        assert not any(c.isdigit() for c in line[53:75]), line
        col = lambda first, last: line[first - 1:last]
        fields = [(b"<mode:", col(4, 6).rstrip(" ")), (b"<band:", band),
                  (b"<stx:", col(23, 27).lstrip(" ")), (b"<call:", col(30, 41).strip(" "))]
        for tag, value in ((b"<name:", col(54, 64).strip(" ")), (b"<qth:", col(66, 76).strip(" "))):
            if value:
                fields.append((tag, value))
        fields += [(b"<rst_sent:", col(45, 47).strip(" ")), (b"<rst_rcvd:", col(50, 52).strip(" "))]
        time = (col(18, 19) + col(21, 22)).encode()
        out += b"<qso_date:8:d>20030105<time_on:4>" + time + b"<time_off:4>" + time
        out += b"".join(field(tag, v.encode("latin-1")) for tag, v in fields) + b"<eor>\r\n"
    return out


def summary(n):
    return "Number of converted QSOs  %d " % n


# ----- records in other modes, derived from the automatic mode's -----------

_RECORD = re.compile(rb"^(?P<fixed>.*?<call:\d+>[^<]*)(?P<rest>.*)<eor>\r\n$", re.S)
_RST = re.compile(rb"<rst_sent:\d+>[^<]*<rst_rcvd:\d+>[^<]*")


def records(adi):
    """The record lines of an ADIF file (after the two header lines)."""
    assert adi.startswith(HEADER), adi[:120]
    body = adi[len(HEADER):]
    return [l + b"\r\n" for l in body.split(b"\r\n")[:-1]]


def split_record(rec):
    """(fixed fields up to the call, the two signal report specifiers)."""
    m = _RECORD.match(rec)
    assert m, rec
    rst = _RST.search(m.group("rest"))
    assert rst, rec
    return m.group("fixed"), rst.group(0)


def field(tag, value):
    return b"%s%d>%s" % (tag, len(value), value)


def contest_id_records(auto_adi, identifier):
    """The same log in the contest-id mode: fixed fields, signal reports,
    the identifier as typed."""
    out = HEADER
    for rec in records(auto_adi):
        fixed, rst = split_record(rec)
        out += fixed + rst + field(b"<contest_id:", identifier) + b"<eor>\r\n"
    return out


def accepted_lines(dat, auto_adi):
    """The log lines that became records, in order, matched to the records
    of the automatic run by their time and call."""
    lines = dat.split(b"\x1a")[0].replace(b"\r\n", b"\r").split(b"\r")
    out = []
    recs = records(auto_adi)
    i = 0
    for line in lines:
        if i == len(recs):
            break
        m = re.search(rb"<time_on:4>(\d{4}).*<call:\d+>([^<]*)", recs[i])
        time, call = m.group(1), m.group(2)
        if line[17:22].replace(b":", b"") == time and line[29:].lstrip(b" ").startswith(call):
            out.append(line)
            i += 1
    assert i == len(recs), "matched %d of %d records" % (i, len(recs))
    return out


def column_cut(line, start, end):
    return line[start - 1:end].strip(b" ")


def two_column_records(dat, auto_adi, col1, col2, comment=b"", comment_column=0):
    """The extra-column modes with two columns: col = (start, end, tag)."""
    out = HEADER
    for rec, line in zip(records(auto_adi), accepted_lines(dat, auto_adi)):
        fixed, rst = split_record(rec)
        values = []
        for n, (start, end, tag) in enumerate((col1, col2), 1):
            v = column_cut(line, start, end)
            if comment_column == n:
                v = comment + b" " + v
            values.append(field(tag, v))
        out += fixed + rst + b"".join(values) + b"<eor>\r\n"
    return out
