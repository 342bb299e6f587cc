"""A realistic damaged contest log, made the same way every time: mostly
plain CW, RTTY and phone lines over a weekend, and among them lines of every
kind readers stumble on — calls of every broken shape (tests/data/
call_shapes.tsv), portable calls, RTT, FSK, USB, code-page names, "<", ">",
"<eoh>" and "<EOR>" in names and QTHs, 31 April, 29 February 2003, hour 24,
minute 60, serials with trailing spaces, empty calls and serials, 6 m lines
(a band code outside the table), short and blank lines.

  damaged_log.py OUT.DAT [--cases OUT.json]

writes the log and, with --cases, the case of each line (its 1-based number
and what it holds), so that a verdict can be read beside what caused it.
"""
import argparse
import json
import os
import random
import re

MONTHS = ["Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"]
HERE = os.path.dirname(os.path.abspath(__file__))
SHAPES = os.path.join(HERE, "..", "data", "call_shapes.tsv")

NAMES = ["ANNA", "SVEN", "DIRK", "FRANZ", "HELGA", "UDO", "JUTTA", "PAVEL", "NINA", "LENA",
         "KAREL", "MILO", "OTTO", "ROSA", "EVA", "BERT", "IVO", "GUS"]
QTHS = ["HILLCREST", "ELMWOOD", "GREYHAVEN", "ASHFORD", "WESTPORT", "MOORLAND", "LAKESIDE",
        "RIVERTON", "FERNDALE", "NORTHBY", "STONEBRIDGE", "OLDMILL"]
# Names in code page 437 (JÜRGEN, ÉMILE, MÜLLER, STRAßE, «ANNA», ÅSA, Ñ, a
# box-drawing byte) and one typed in UTF-8 by a modern editor (JÜRGEN).
CODE_PAGE_NAMES = [b"J\x9aRGEN", b"\x90MILE", b"M\x81LLER", b"STRA\xe1E", b"\xaeANNA\xaf",
                   b"\x8fSA", b"PE\xa5A", b"BOX\xc4"]
UTF8_NAMES = [b"J\xc3\x9cRGEN"]
BRACKET_NAMES = [b"<eoh>", b"<EOR>", b"<eor>", b"A<B", b"X>Y", b"<B>", b"<EOH>X", b"x<a:b>c",
                 b"\xf3" b"5W"]
BRACKET_QTHS = [b"OLD<MILL", b"HILL>TOP", b"<"]


def shapes():
    out = []
    for line in open(SHAPES, encoding="latin-1"):
        line = line.rstrip("\n")
        if not line or line.startswith("#"):
            continue
        call, verdict, why = line.split("\t")
        call = re.sub(r"\\x([0-9A-Fa-f]{2})", lambda m: chr(int(m.group(1), 16)), call)
        out.append((call.encode("latin-1"), verdict, why))
    return out


def qso_line(band, mode, day, month, year, hour, minute, stx, call, rst, name=b"", qth=b"",
             exchange=None):
    """One line in the logger's columns: band 1-3, mode 4-6, date 8-16, time
    18-22, serial 23-27, call 30-41, reports 45-47 and 50-52, then the
    name at 54 and the QTH at 66, or a comment from 54."""
    b = lambda s: s if isinstance(s, bytes) else s.encode("latin-1")
    line = (b(band).ljust(3)[:3] + b(mode).ljust(3)[:3] + b" " + b(day) + b"-" + b(month) + b"-" +
            b(year) + b" " + b(hour) + b":" + b(minute) + b(stx).rjust(5) + b"  " +
            b(call).ljust(12) + b"   " + b(rst).rjust(3) + b"  " + b(rst).rjust(3) + b" ")
    if exchange is not None:
        line += b(exchange)
    else:
        line += b(name).ljust(11) + b" " + b(qth)
    return line.rstrip(b" ")


def make(seed=20):
    """(log bytes, [(line number, case)])"""
    rnd = random.Random(seed)
    lines, cases = [], []

    def add(line, case):
        lines.append(line)
        cases.append((len(lines), case))

    add(b"MIRA LOG  RTTY AND CW SPRINT 2003  Q1XYZ", "title line")
    add(b"", "blank")
    plain_calls = ["Q%d%s" % (rnd.randint(1, 9), "".join(rnd.choice("ABCDEFGHIJKLMNOPRSTUVWXYZ")
                                                         for _ in range(rnd.randint(2, 3))))
                   for _ in range(60)]
    portable = [b"Q3TZE/P", b"Q1/Q9XYZ", b"Q9XYZ/MM", b"DL/Q1XYZ/MM", b"Q5IO/QRP"]
    bands = [(" 80", "CW"), (" 40", "CW"), (" 20", "RTT"), (" 15", "RTT"), (" 10", "SSB"),
             ("  2", "FM"), ("70C", "FM"), ("160", "CW"), (" 20", "CW")]
    specials = []
    for call, verdict, why in shapes():
        if len(call) <= 12:  # the call's columns hold twelve
            specials.append(("call %s: %s" % (verdict, why), dict(call=call)))
    for call in portable:
        specials.append(("portable call", dict(call=call)))
    for mode in ["FSK", "USB", "LSB", "RTT", "rtt", "cw", "PSK", "SST", "0CW", "FT8"]:
        specials.append(("mode %s" % mode, dict(mode=mode)))
    for name in CODE_PAGE_NAMES:
        specials.append(("code-page name", dict(name=name)))
    for name in UTF8_NAMES:
        specials.append(("name in UTF-8", dict(name=name)))
    for name in BRACKET_NAMES:
        specials.append(("name %s" % name.decode("latin-1"), dict(name=name)))
    for qth in BRACKET_QTHS:
        specials.append(("QTH %s" % qth.decode("latin-1"), dict(qth=qth)))
    specials += [
        ("name with a tab", dict(name=b"GUS\tB")),
        ("31 April", dict(day="31", month="Apr")),
        ("29 February 2003", dict(day="29", month="Feb")),
        ("29 February 2004", dict(day="29", month="Feb", year="04")),
        ("hour 24", dict(hour="24")),
        ("minute 60", dict(minute="60")),
        ("time with a space", dict(hour=" 1", minute="0 ")),
        ("day 00", dict(day="00")),
        ("serial with trailing spaces", dict(stx=b"31   ")),
        ("serial with a space inside", dict(stx=b"1   4")),
        ("empty serial", dict(stx=b"")),
        ("empty call", dict(call=b"")),
        ("empty report", dict(rst=b"")),
        ("comment exchange", dict(exchange=b"39  OC -- X")),
        ("comment with <", dict(exchange=b"5NN <599> 14")),
    ]
    damaged = [
        (b"  6SSB 05-Jan-03 11:20   20  Q7ABC           59   59 ROSA        MOORLAND", "6 m line"),
        (b"  6CW  05-Jan-03 11:25   21  Q7ABD          599  599 OTTO", "6 m line"),
        (b"23CFM  05-Jan-03 11:31   21  Q9ZZ            59   59 OTTO        LAKESIDE", "band 23C"),
        (b" 20CW  05-Jan-03 12", "line cut after the hour"),
        (b"   ", "blank with spaces"),
        (b"", "blank"),
    ]

    # A weekend, 05 to 06 January 2003, then a few lines in February: the
    # month carried from line to line.
    serial = 0
    minute_of = 8 * 60
    day, month = 5, "Jan"
    special_at = set(rnd.sample(range(40, 520), len(specials)))
    damaged_at = set(rnd.sample(sorted(set(range(40, 520)) - special_at), len(damaged)))
    specials_left, damaged_left = list(specials), list(damaged)
    for i in range(520):
        if i == 300:
            day, minute_of = 6, 6 * 60
        if i == 470:
            day, month, minute_of = 2, "Feb", 9 * 60
        minute_of += rnd.randint(1, 4)
        serial += 1
        band, mode = bands[(i // 25) % len(bands)]
        if band in ("  2", "70C") and rnd.random() < 0.5:
            band, mode = " 20", "CW"
        rst = "599" if mode in ("CW", "RTT") else "59"
        fields = dict(band=band, mode=mode, day="%02d" % day, month=month, year="03",
                      hour="%02d" % (minute_of // 60 % 24), minute="%02d" % (minute_of % 60),
                      stx=str(serial), call=rnd.choice(plain_calls) if rnd.random() < 0.9
                      else rnd.choice(portable), rst=rst,
                      name=rnd.choice(NAMES).encode(), qth=rnd.choice(QTHS).encode()
                      if rnd.random() < 0.8 else b"")
        case = "plain"
        if i in damaged_at:
            line, case = damaged_left.pop(0)
            add(line, case)
            continue
        if i in special_at:
            case, change = specials_left.pop(0)
            fields.update(change)
        add(qso_line(**fields), case)
    log = b"\r\n".join(lines) + b"\r\n\x1a"
    return log, cases


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("out")
    ap.add_argument("--cases")
    a = ap.parse_args()
    log, cases = make()
    with open(a.out, "wb") as f:
        f.write(log)
    if a.cases:
        with open(a.cases, "w") as f:
            json.dump([{"line": n, "case": c} for n, c in cases], f, indent=1)


if __name__ == "__main__":
    main()
