#!/usr/bin/env python3
"""gen_log.py [--realistic] N [SEED] > file.DAT

Writes N contest log lines in the fixed-column layout, CR LF ended: every
band code, CW, SSB and FM, serial numbers, and received exchanges of names
and QTHs, numbers, zones with dashes and names with ages. Every line is a
valid record; the same N and SEED always give the same bytes.

With --realistic the log is one as loggers leave them: a third of the QSOs
in RTTY (the logger's "RTT"), and about one line in fifty damaged: 6 m and
23 cm lines, shifted columns, month names in capitals, tabs, code-page
names, blank and cut lines, calls with a space, 31 April.
"""
import random
import sys

BANDS = ["160", " 80", " 40", " 30", " 20", " 17", " 15", " 12", " 10", "  2", "70C"]
MONTHS = ["Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"]
NAMES = ["ANNA", "BERT", "CARLO", "DIRK", "EVA", "FRANZ", "GUS", "HELGA", "IVO", "JUTTA",
         "KAREL", "LENA", "MILO", "NINA", "OTTO", "PAVEL", "ROSA", "SVEN", "BARTHOLOMEW"]
QTHS = ["NORTHBY", "LAKESIDE", "OLDMILL", "RIVERTON", "STONEBRIDGE", "HILLCREST", "FERNDALE",
        "ASHFORD", "GREYHAVEN", "MOORLAND", "WESTPORT", "ELMWOOD"]
LETTERS = "ABCDEFGHIJKLMNOPRSTUVWXYZ"


def exchanges(rnd, count):
    pool = []
    for _ in range(count):
        kind = rnd.randrange(6)
        if kind < 3:
            pool.append("%-11s %s" % (rnd.choice(NAMES), rnd.choice(QTHS)))
        elif kind == 3:
            pool.append("%03d" % rnd.randint(1, 999))
        elif kind == 4:
            pool.append("%-2d  %s -- %s" % (rnd.randint(1, 40), rnd.choice(["EU", "AS", "NA"]),
                                            rnd.choice("XYZ")))
        else:
            pool.append("%-11s %d" % (rnd.choice(NAMES), rnd.randint(18, 90)))
    return pool


def damage(rnd, line):
    kind = rnd.randrange(10)
    if kind == 0:
        return "  6" + line[3:]
    if kind == 1:
        return "23C" + line[3:]
    if kind == 2:
        return " " + line
    if kind == 3:
        return line[:10] + line[10:13].upper() + line[13:]
    if kind == 4:
        return line[:53] + "J\x81RGEN\tX" + line[63:]
    if kind == 5:
        return ""
    if kind == 6:
        return line[:rnd.randint(5, 50)]
    if kind == 7:
        return line[:29] + "Q1 ABC      " + line[41:]
    if kind == 8:
        return line[:7] + "31-Apr" + line[13:]
    return line[:17] + "24:60" + line[22:]


def main():
    args = sys.argv[1:]
    realistic = bool(args) and args[0] == "--realistic"
    if realistic:
        args = args[1:]
    if len(args) not in (1, 2):
        sys.exit(__doc__)
    n = int(args[0])
    rnd = random.Random(int(args[1]) if len(args) == 2 else 1)
    calls = ["Q%d%s" % (rnd.randint(1, 9), "".join(rnd.choice(LETTERS) for _ in range(rnd.choice([2, 3]))))
             for _ in range(5000)]
    pool = exchanges(rnd, 5000)
    out = sys.stdout.buffer
    chunk = []
    minute = 0
    for i in range(n):
        band = BANDS[i % 11] if i % 7 == 0 else rnd.choice(BANDS)
        mode = "FM" if band in ("  2", "70C") else ("CW" if i % 3 else "SSB")
        if realistic and i % 3 == 1 and mode != "FM":
            mode = "RTT"
        rst = "599" if mode == "CW" else "59"
        minute += 1
        hh, mm = (minute // 60) % 24, minute % 60
        day = (minute // 1440) % 28 + 1
        month = MONTHS[(minute // 40320) % 12]
        year = (3 + minute // 483840) % 100
        line = "%3s%-3s %02d-%s-%02d %02d:%02d%5d  %-12s   %3s  %3s %s" % (
            band, mode, day, month, year, hh, mm, i % 100000, calls[i % 5000], rst, rst,
            pool[(i * 7) % 5000])
        if realistic and rnd.randrange(50) == 0:
            line = damage(rnd, line)
        chunk.append(line + "\r\n")
        if len(chunk) == 10000:
            out.write("".join(chunk).encode("latin-1"))
            chunk.clear()
    out.write("".join(chunk).encode("latin-1"))


if __name__ == "__main__":
    main()
