#!/usr/bin/env python3
"""Writes the small starting corpora of the fuzz targets from the example log.
Inputs the fuzzers found and that were fixed are kept beside these as
regression inputs (keys/nul_is_no_key: NUL was delivered as a key).

Run from the repository's root: python3 fuzz/make_corpus.py
"""
import os
import struct

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
LOG = open(os.path.join(ROOT, "examples", "contest.DAT"), "rb").read()
LINES = LOG.split(b"\r\n")


def put(target, name, data):
    d = os.path.join(ROOT, "fuzz", "corpus", target)
    os.makedirs(d, exist_ok=True)
    with open(os.path.join(d, name), "wb") as f:
        f.write(data)


def log_part(first, count):
    return b"\r\n".join(LINES[first:first + count]) + b"\r\n"


# Odd lines the log's rules single out.
ODD = (b" 20CW  05-Jan-03 12:01    1  Q5MYX          599  599 14  EU -- X\r\n"
       b"70CFM  31-Dec-79 23:59  999  Q1ABC          59   59  \tTAB\r\n"
       b"  2SSB 01-JAN-80 00:00 12345 Q2XYZ/P        5     5 NAME        QTH\n"
       b"lf only line\r"
       b"160\r\n 10\r 15CW  05-Feb-99\r\n\x1a after the end\r\n")

# convert: mode, col1 start/len, col2 start/len, flags, pattern, id, comment, log
settings = [
    (0, 0, 0, 0, 0, 0x00, 0x10, b"", b""),
    (1, 0, 0, 0, 0, 0x00, 0x22, b"DX-TEST  ", b""),
    (2, 0, 0, 0, 0, 0x00, 0x34, b"  DX-TEST", b""),
    (3, 0, 8, 24, 4, 0x21, 0x41, b"", b""),
    (4, 0, 8, 24, 4, 0x47, 0x52, b"", b"TNX"),
    (4, 1, 9, 25, 5, 0x05, 0x61, b"", b""),
    (3, 230, 240, 250, 228, 0xE1, 0x70, b"", b""),
]
for i, (mode, s1, l1, s2, l2, flags, pattern, cid, com) in enumerate(settings):
    head = bytes([mode, s1, l1, s2, l2, flags, pattern, len(cid)]) + cid + bytes([len(com)]) + com
    put("convert", "mode%d_example" % i, head + log_part(2 + 5 * i, 8))
    put("convert", "mode%d_odd" % i, head + ODD)

# pipeline: mode, chunk size, workers and piece pattern, column start, column
# length, log; chunks from one byte to more than the log
for i, (mode, chunk, wp, c1, c2) in enumerate([(0, 0x00, 0x00, 0, 10), (0, 0x09, 0x04, 0, 10),
                                               (1, 0x0F, 0x08, 0, 10), (3, 0x81, 0x0D, 3, 0x8A),
                                               (4, 0xCD, 0x11, 12, 0x85)]):
    head = bytes([mode, chunk, wp, c1, c2])
    put("pipeline", "example%d" % i, head + log_part(2 + 5 * i, 8))
    put("pipeline", "odd%d" % i, head + ODD + log_part(0, 3))

# line_reader: buffer size, kept length, piece pattern, log
for i, (buf, keep, pattern) in enumerate([(7, 255, 0), (0, 77, 3), (0x83, 3, 5), (4, 255, 6)]):
    put("line_reader", "example%d" % i, bytes([buf, keep, pattern]) + log_part(0, 6) + b"\x1a")
    put("line_reader", "odd%d" % i, bytes([buf, keep, pattern]) + ODD)

# answers: typed lines
for i, line in enumerate([b"log", b"  \tlog, more", b'"with space, comma"', b'"open',
                          b"12", b"-3", b"1.5e3", b" +2.5D-1x", b".5", b"abc", b"1e400",
                          b"2,3", b""]):
    put("answers", "line%d" % i, line)

# keys: flags, value, ctrl_left, ctrl_right (little-endian ints)
for i, (flags, value) in enumerate([(1, 265), (1, 0x106), (0, 13), (0, 0x263A), (0, 65),
                                    (1, 0x229), (3, 0x10), (0, 127), (0, 0x7F0)]):
    put("keys", "key%d" % i, bytes([flags]) + struct.pack("<iii", value, 546, 561))

# help_loader: flags (word wrap, small budget), two budget bytes, the file
HLP = open(os.path.join(ROOT, "korvel.hlp"), "rb").read()
for name, data in [
        ("hlp_plain", b"\x00\x00\x00" + HLP[:1500]),
        ("hlp_wrap", b"\x01\x00\x00" + HLP[:1500]),
        ("small_budget", b"\x02\x00\x10" + HLP[:3000]),
        ("small_budget_wrap", b"\x03\x01\x00" + (b"x" * 200 + b"\r\n") * 10),
        ("odd", b"\x01\x00\x00" + b"\r\n\r\nline\nwith lf\r" + b"y" * 149
         + b"\r\x1b[31mINJ\x07\r\n\x9b\x9d\x00\x1a after"),
        ("no_end", b"\x00\x00\x00" + b"last line without end")]:
    put("help_loader", name, data)

# session: keys (see session_fuzz.cpp for the byte codes)
TEXT = "log0123456789 .-,\"+eEabcdlnrtuwxy*@~\\^=!|"
SCANS = [59, 60, 61, 62, 63, 64, 65, 66, 67, 68, 71, 72, 73, 75, 77, 79, 80, 81, 82, 83, 115, 116]


def t(s):
    return bytes(TEXT.index(c) for c in s)


def f(n):
    return bytes([0x40 + SCANS.index(58 + n)])


def sc(code):
    return bytes([0x40 + SCANS.index(code)])


ENTER, ESC, BS, LOG_NAME = b"\x80", b"\x81", b"\x82", b"\xa0"
for name, data in [
        ("f1_convert", f(1) + LOG_NAME + t("out") + ENTER),
        ("f2_contest", f(2) + t("dx-1") + ENTER + LOG_NAME + t("o") + ENTER),
        ("f4_columns", f(4) + LOG_NAME + t("out") + ENTER + t("54") + ENTER + t("57") + ENTER
         + t("l") + ENTER + t("n") + ENTER),
        ("f5_columns", f(5) + t("tnx") + ENTER + t("1") + ENTER + LOG_NAME + t("o") + ENTER
         + t("54") + ENTER + t("60") + ENTER + t("a") + ENTER + t("y") + ENTER + t("66") + ENTER
         + t("70") + ENTER + t("w") + ENTER),
        ("f4_zero", f(4) + LOG_NAME + t("o") + ENTER + t("0") + ENTER + f(6)),
        ("f10_keys", f(10) + sc(79) + sc(81) + sc(77) + sc(116) + f(3) + f(2) + f(1) + t("x")
         + f(4) + ESC + f(6)),
        ("typing", f(1) + t("abc") + BS + ESC + t("log") + sc(75) + t("g") + ENTER + t("x,y") + ENTER),
        ("empty_name", f(1) + ENTER)]:
    put("session", name, data)
