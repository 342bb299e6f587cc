#!/usr/bin/env python3
"""Writes the small seed corpora of the fuzz targets from the example log.

Run from the repository's root: python3 fuzz/make_seeds.py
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

# convert: mode, col1 start/len, col2 start/len, flags, seed, id, comment, log
settings = [
    (0, 0, 0, 0, 0, 0x00, 0x10, b"", b""),
    (1, 0, 0, 0, 0, 0x00, 0x22, b"DX-TEST  ", b""),
    (2, 0, 0, 0, 0, 0x00, 0x34, b"  DX-TEST", b""),
    (3, 0, 8, 24, 4, 0x21, 0x41, b"", b""),
    (4, 0, 8, 24, 4, 0x47, 0x52, b"", b"TNX"),
    (4, 1, 9, 25, 5, 0x05, 0x61, b"", b""),
    (3, 230, 240, 250, 228, 0xE1, 0x70, b"", b""),
]
for i, (mode, s1, l1, s2, l2, flags, seed, cid, com) in enumerate(settings):
    head = bytes([mode, s1, l1, s2, l2, flags, seed, len(cid)]) + cid + bytes([len(com)]) + com
    put("convert", "mode%d_example" % i, head + log_part(2 + 5 * i, 8))
    put("convert", "mode%d_odd" % i, head + ODD)

# line_reader: buffer size, kept length, piece seed, log
for i, (buf, keep, seed) in enumerate([(7, 255, 0), (0, 77, 3), (0x83, 3, 5), (4, 255, 6)]):
    put("line_reader", "example%d" % i, bytes([buf, keep, seed]) + log_part(0, 6) + b"\x1a")
    put("line_reader", "odd%d" % i, bytes([buf, keep, seed]) + ODD)

# answers: typed lines
for i, line in enumerate([b"log", b"  \tlog, more", b'"with space, comma"', b'"open',
                          b"12", b"-3", b"1.5e3", b" +2.5D-1x", b".5", b"abc", b"1e400",
                          b"2,3", b""]):
    put("answers", "line%d" % i, line)

# keys: flags, value, ctrl_left, ctrl_right (little-endian ints)
for i, (flags, value) in enumerate([(1, 265), (1, 0x106), (0, 13), (0, 0x263A), (0, 65),
                                    (1, 0x229), (3, 0x10), (0, 127), (0, 0x7F0)]):
    put("keys", "key%d" % i, bytes([flags]) + struct.pack("<iii", value, 546, 561))
