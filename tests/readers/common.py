"""What the reader tests share: how a test fails or skips, and the band
codes a line is converted with (worked out here, not taken from the
program)."""
import sys

SKIP = 77  # the status CTest counts as skipped

BANDS = {b"160", b" 80", b" 40", b" 30", b" 20", b" 17", b" 15", b" 12", b" 10", b"  2", b"70C"}
# With --adif3 (and --cabrillo) the codes that name a band of today's band
# plan without doubt convert too: metres right-aligned, centimetres with C or c.
TODAY_BANDS = BANDS | {b"630", b"560", b" 60", b"  8", b"  6", b"  5", b"  4", b"70c"} | {
    cm + c for cm in (b"33", b"23", b"13", b" 9", b" 6", b" 3") for c in (b"C", b"c")}


class Failure(Exception):
    pass


def check(ok, what):
    if not ok:
        raise Failure(what)


def skip(why):
    print("SKIPPED: " + why)
    sys.exit(SKIP)


def record_lines(log, bands=BANDS):
    """The input line numbers (CR-ended log) of the lines that became
    records, by the band table alone, in order."""
    log = log.split(b"\x1a")[0]
    lines = log.split(b"\r")
    lines = [l[1:] if i > 0 and l.startswith(b"\n") else l for i, l in enumerate(lines)]
    if lines and lines[-1] == b"":
        lines.pop()
    return [n + 1 for n, l in enumerate(lines) if l[:3] in bands]
