#!/usr/bin/env python3
"""dupe_flood.py crafted|random|distinct N [SEED] > file.DAT

Writes a log of N QSOs on 20 m CW, each with a call of its own, twelve
characters of letters, digits, "/" and "-" (a call the dupe finder packs
into one word). With "crafted" the calls are made to share the top 20 bits
of the product by the golden-ratio constant: the slot of every call in a
table of up to 2^20 slots under the finder's unkeyed hash of before, so that
such a table would probe its way along one run of n calls per call. With
"random" the calls are random, of the same count and shape. With
"distinct" they are calls as they are given out (two letters, a digit, four
letters: no reader would refuse one), every one another, for what the
finder keeps per distinct call.
"""
import random
import sys

PHI = 0x9E3779B97F4A7C15
MASK = (1 << 64) - 1
INV_PHI = pow(PHI, -1, 1 << 64)
LETTERS = "?ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789/- "


def unpack(k):
    """The call packed as k (base 40, no zero digit), or None."""
    s = []
    while k:
        d = k % 40
        if d == 0 or d == 39:  # no zero digit; no space inside
            return None
        s.append(LETTERS[d])
        k //= 40
    if len(s) != 12:
        return None
    return "".join(reversed(s))


def distinct_calls(rnd, n):
    upper = "ABCDEFGHIJKLMNOPQRSTUVWXYZ"
    space = 26 * 26 * 10 * 26 ** 4
    a = 2654435761  # a prime that divides no factor of the space: i -> i * a is one-to-one
    off = rnd.randrange(space)
    for i in range(1, n + 1):
        k = (i * a + off) % space
        tail = ""
        for _ in range(4):
            tail = upper[k % 26] + tail
            k //= 26
        yield upper[k // 260] + upper[k // 10 % 26] + str(k % 10) + tail


def packed_calls(rnd, n, crafted):
    seen = set()
    top = 0x5A5A5
    while len(seen) < n:
        if crafted:
            k = (((top << 44) | rnd.getrandbits(44)) * INV_PHI) & MASK
        else:
            k = rnd.getrandbits(64)
        call = unpack(k)
        if call is not None and call not in seen:
            seen.add(call)
            yield call


def main():
    if len(sys.argv) not in (3, 4) or sys.argv[1] not in ("crafted", "random", "distinct"):
        sys.exit(__doc__)
    kind, n = sys.argv[1], int(sys.argv[2])
    rnd = random.Random(int(sys.argv[3]) if len(sys.argv) == 4 else 1)
    calls = distinct_calls(rnd, n) if kind == "distinct" else packed_calls(rnd, n, kind == "crafted")
    out = sys.stdout.buffer
    chunk = []
    for i, call in enumerate(calls, 1):
        m = i % 1440
        chunk.append(" 20CW  05-Jan-03 %02d:%02d%5d  %-12s  599  599 %03d\r\n"
                     % (m // 60, m % 60, i % 100000, call, i % 1000))
        if len(chunk) == 10000:
            out.write("".join(chunk).encode("ascii"))
            chunk.clear()
    out.write("".join(chunk).encode("ascii"))


if __name__ == "__main__":
    main()
