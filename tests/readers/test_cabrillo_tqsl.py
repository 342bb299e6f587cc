#!/usr/bin/python3
"""Reads KORVEL's Cabrillo logs with TrustedQSL's Cabrillo reader (Debian's
trustedqsl package, libtqsllib), through ctypes, installing it when missing.

For every contest of KORVEL's table (korvel --contests), which holds every
contest of TrustedQSL's own contest list (its config.xml), and for one the
table does not hold, both example logs: the table's call word and HF/VHF must
be the reader's list's (and its map's, where it finds the name);
every QSO: line must have the template's word count and come back whole (the
same call, band, mode, date and time as the ADIF record of the same input line,
which the same library's ADIF reader reads from KORVEL's --adif3 -c CONTEST
output; the station's call and the band's frequency as given). X-QSO: lines, which the
reader passes over, must be the records that have no call or whose date or
time is none, or whose band the report names as one the contest does not use
(every WARC band in an HF contest); the report (--report) lists exactly those,
by the log's lines, and counts them.

  test_cabrillo_tqsl.py --korvel BIN --source DIR

Exit status 77 (skipped) when the library can be neither found nor installed.
"""
import argparse
import ctypes
import ctypes.util
import datetime
import os
import re
import shutil
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

sys.dont_write_bytecode = True  # nothing written into the source tree

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import reader_verdicts  # noqa: E402
from common import SKIP, Failure, check, skip

STATION = "Q1XYZ"





def library_path():
    for path in ("/usr/lib/trustedqsl/libtqsllib.so", ctypes.util.find_library("tqsllib")):
        if path and os.path.exists(path):
            return path
    return None


def find_or_install_library():
    path = library_path()
    if path:
        return path
    if not (hasattr(os, "geteuid") and os.geteuid() == 0) or not shutil.which("apt-get"):
        skip("libtqsllib is missing and cannot be installed (apt-get install trustedqsl)")
    env = dict(os.environ, DEBIAN_FRONTEND="noninteractive")
    try:
        for attempt in range(2):
            if attempt == 1:
                subprocess.run(["apt-get", "update", "-qq"], env=env, timeout=180,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            r = subprocess.run(["apt-get", "install", "-y", "-qq", "--no-install-recommends",
                                "trustedqsl"], env=env, timeout=300,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            if r.returncode == 0 and library_path():
                return library_path()
    except subprocess.TimeoutExpired:
        pass
    skip("libtqsllib is missing and apt-get install trustedqsl failed")


# The declarations of the library's public headers (tqsllib's cabrillo.h and adif.h).
class CabrilloField(ctypes.Structure):
    _fields_ = [("name", ctypes.c_char * 65), ("value", ctypes.c_char * 41)]


class AdifFieldDefinition(ctypes.Structure):
    _fields_ = [("name", ctypes.c_char * 65), ("type", ctypes.c_char * 2),
                ("rangeType", ctypes.c_int), ("max_length", ctypes.c_uint),
                ("min_value", ctypes.c_long), ("max_value", ctypes.c_long),
                ("enumStrings", ctypes.POINTER(ctypes.c_char_p)), ("userPointer", ctypes.c_void_p)]


class AdifFieldResult(ctypes.Structure):
    _fields_ = [("name", ctypes.c_char * 65), ("size", ctypes.c_char * 11),
                ("type", ctypes.c_char * 2), ("data", ctypes.c_void_p),
                ("adifNameIndex", ctypes.c_uint), ("userPointer", ctypes.c_void_p)]


CABRILLO_NO_ERROR, CABRILLO_EOF, CABRILLO_EOR = 0, 1, 6
CABRILLO_HF, CABRILLO_VHF = 0, 1
ADIF_SUCCESS, ADIF_NO_NAME_MATCH, ADIF_EOF = 0, 1, 11
ALLOCATOR = ctypes.CFUNCTYPE(ctypes.c_void_p, ctypes.c_size_t)


class Tqsl:
    def __init__(self, path):
        self.lib = ctypes.CDLL(path)
        self.libc = ctypes.CDLL(None)
        self.libc.malloc.restype = ctypes.c_void_p
        self.libc.malloc.argtypes = [ctypes.c_size_t]
        self.libc.free.argtypes = [ctypes.c_void_p]
        self.lib.tqsl_getErrorString.restype = ctypes.c_char_p
        self.lib.tqsl_beginCabrillo.argtypes = [ctypes.POINTER(ctypes.c_void_p), ctypes.c_char_p]
        self.lib.tqsl_getCabrilloContest.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
        self.lib.tqsl_getCabrilloFreqType.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_int)]
        self.lib.tqsl_getCabrilloLine.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_int)]
        self.lib.tqsl_getCabrilloField.argtypes = [ctypes.c_void_p, ctypes.POINTER(CabrilloField),
                                                   ctypes.POINTER(ctypes.c_int)]
        self.lib.tqsl_endCabrillo.argtypes = [ctypes.POINTER(ctypes.c_void_p)]
        self.lib.tqsl_beginADIF.argtypes = [ctypes.POINTER(ctypes.c_void_p), ctypes.c_char_p]
        self.lib.tqsl_getADIFField.argtypes = [
            ctypes.c_void_p, ctypes.POINTER(AdifFieldResult), ctypes.POINTER(ctypes.c_int),
            ctypes.POINTER(AdifFieldDefinition), ctypes.POINTER(ctypes.c_char_p), ALLOCATOR]
        self.lib.tqsl_endADIF.argtypes = [ctypes.POINTER(ctypes.c_void_p)]
        self.allocator = ALLOCATOR(lambda n: self.libc.malloc(n))
        check(self.lib.tqsl_init() == 0, "tqsl_init: %r" % self.error())

    def map_entry(self, contest):
        """The call's word and HF (0) or VHF (1) of the reader's contest map,
        or None for a name it does not find."""
        f = self.lib.tqsl_getCabrilloMapEntry
        f.argtypes = [ctypes.c_char_p, ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_int)]
        field, kind = ctypes.c_int(0), ctypes.c_int(-1)
        check(f(contest.encode(), ctypes.byref(field), ctypes.byref(kind)) == 0,
              "tqsl_getCabrilloMapEntry(%r)" % contest)
        return (field.value, kind.value) if field.value else None

    def error(self):
        return self.lib.tqsl_getErrorString()

    def read_cabrillo(self, path):
        """The contest, the frequency type and per QSO: line its line number
        and fields."""
        cab = ctypes.c_void_p()
        check(self.lib.tqsl_beginCabrillo(ctypes.byref(cab), path.encode()) == 0,
              "tqsl_beginCabrillo(%s): %r" % (path, self.error()))
        try:
            buf = ctypes.create_string_buffer(256)
            check(self.lib.tqsl_getCabrilloContest(cab, buf, 256) == 0, "tqsl_getCabrilloContest")
            kind = ctypes.c_int(-1)
            check(self.lib.tqsl_getCabrilloFreqType(cab, ctypes.byref(kind)) == 0,
                  "tqsl_getCabrilloFreqType")
            records, fields = [], {}
            field, status, line = CabrilloField(), ctypes.c_int(), ctypes.c_int()
            while True:
                if self.lib.tqsl_getCabrilloField(cab, ctypes.byref(field), ctypes.byref(status)):
                    self.lib.tqsl_getCabrilloLine(cab, ctypes.byref(line))
                    raise Failure("%s line %d: %r" % (path, line.value, self.error()))
                if status.value == CABRILLO_EOF:
                    break
                fields[field.name.decode()] = field.value.decode()
                if status.value == CABRILLO_EOR:
                    self.lib.tqsl_getCabrilloLine(cab, ctypes.byref(line))
                    records.append((line.value, fields))
                    fields = {}
            return buf.value.decode(), kind.value, records
        finally:
            self.lib.tqsl_endCabrillo(ctypes.byref(cab))

    def read_adif(self, path):
        """The records' fields that the comparison needs, by name."""
        names = ["CALL", "BAND", "MODE", "SUBMODE", "QSO_DATE", "TIME_ON", "EOR", "EOH"]
        defs = (AdifFieldDefinition * (len(names) + 1))()
        for d, name in zip(defs, names):
            d.name = name.encode()
            d.max_length = 1000
        types = (ctypes.c_char_p * 8)(b"D", b"T", b"S", b"N", b"M", b"E", b"L", b"")
        adif = ctypes.c_void_p()
        check(self.lib.tqsl_beginADIF(ctypes.byref(adif), path.encode()) == 0,
              "tqsl_beginADIF(%s): %r" % (path, self.error()))
        try:
            records, fields, header = [], {}, True
            result, status = AdifFieldResult(), ctypes.c_int()
            while True:
                check(self.lib.tqsl_getADIFField(adif, ctypes.byref(result), ctypes.byref(status),
                                                 defs, types, self.allocator) == 0,
                      "tqsl_getADIFField: %r" % self.error())
                if status.value == ADIF_EOF:
                    break
                name = result.name.decode().upper()
                value = b""
                if result.data:
                    value = ctypes.string_at(result.data)
                    self.libc.free(result.data)
                if status.value == ADIF_NO_NAME_MATCH:
                    continue
                check(status.value == ADIF_SUCCESS, "%s: ADIF status %d at %s" %
                      (path, status.value, name))
                if name == "EOH":
                    header, fields = False, {}
                elif name == "EOR":
                    records.append(fields)
                    fields = {}
                elif not header:
                    fields[name] = value.decode("ascii")
            return records
        finally:
            self.lib.tqsl_endADIF(ctypes.byref(adif))


# What the reader makes of a Cabrillo mode, from the ADIF 3 mode of the record.
READER_MODE = {"CW": "CW", "SSB": "SSB", "AM": "SSB", "FM": "FM", "RTTY": "RTTY"}
# MHz at a band's low edge, as the QSO: line's frequency gives it.
BAND_MHZ = {"160M": 1.8, "80M": 3.5, "40M": 7.0, "30M": 10.1, "20M": 14.0, "17M": 18.068,
            "15M": 21.0, "12M": 24.89, "10M": 28.0, "6M": 50.0, "4M": 70.0, "2M": 144.0,
            "70CM": 432.0, "23CM": 1240.0}


def is_date(d):
    try:
        datetime.datetime.strptime(d, "%Y%m%d")
        return len(d) == 8 and d >= "19300101"
    except ValueError:
        return False


def is_time(t):
    return len(t) == 4 and t.isdigit() and t < "2400" and t[2:] < "60"


def run(korvel, args, cwd):
    r = subprocess.run([korvel] + args, cwd=cwd, stdin=subprocess.DEVNULL,
                       stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=60)
    check(r.returncode == 0, "korvel %s: status %d, %r" % (" ".join(args), r.returncode, r.stderr))
    return r


def check_file_form(text, contest, name):
    check(all(b < 128 for b in text), "%s: ASCII only" % name)
    lines = text.split(b"\r\n")
    check(lines[-1] == b"" and all(b"\r" not in l and b"\n" not in l for l in lines),
          "%s: every line ends in CR LF" % name)
    lines.pop()
    check(lines[0] == b"START-OF-LOG: 3.0", "%s starts: %r" % (name, lines[0]))
    check(lines[-1] == b"END-OF-LOG:", "%s ends: %r" % (name, lines[-1]))
    check(b"CONTEST: " + contest.encode() in lines and b"CALLSIGN: " + STATION.encode() in lines,
          "%s: contest and call sign in the header" % name)
    # Which record became which kind of line, by the lines' tags alone.
    return [(n + 1, l.split(b":")[0].decode()) for n, l in enumerate(lines)
            if l.startswith(b"QSO:") or l.startswith(b"X-QSO:")]


WARC = {"30M", "17M", "12M"}


def compare(name, contest, kind, tags, adif, tqsl_read, off_band=(), name_in_table=False):
    got_contest, got_kind, records = tqsl_read
    # The reader takes the first word of CONTEST: as the contest's name.
    check(got_contest == contest.split()[0], "%s: contest %r" % (name, got_contest))
    if kind is not None:
        check(got_kind == kind, "%s: frequency type %d, not %d" % (name, got_kind, kind))
    check(len(tags) == len(adif), "%s: %d record lines for %d ADIF records" %
          (name, len(tags), len(adif)))
    qsos = [(line, rec) for (line, tag), rec in zip(tags, adif) if tag == "QSO"]
    check(len(records) == len(qsos), "%s: the reader gave %d QSOs of %d QSO: lines" %
          (name, len(records), len(qsos)))
    for (line, got), (want_line, want) in zip(records, qsos):
        where = "%s line %d" % (name, line)
        check(line == want_line, "%s: read as line %d" % (where, want_line))
        expected = {
            "CALL": want.get("CALL"),
            "BAND": want.get("BAND", "").upper(),
            "MODE": READER_MODE.get(want.get("MODE"), "DATA"),
            "QSO_DATE": "%s-%s-%s" % (want["QSO_DATE"][:4], want["QSO_DATE"][4:6],
                                      want["QSO_DATE"][6:]),
            "TIME_ON": want.get("TIME_ON"),
            "MYCALL": STATION,
        }
        for field, value in expected.items():
            check(got.get(field) == value, "%s: %s %r, the ADIF %r" %
                  (where, field, got.get(field), value))
        check(abs(float(got["FREQ"]) - BAND_MHZ[expected["BAND"]]) < 1e-6,
              "%s: FREQ %r for %s" % (where, got["FREQ"], expected["BAND"]))
    # An X-QSO: line is a record that cannot stand as a QSO, or one on a band
    # the contest does not use (as the report names them), and only that.
    for i, ((line, tag), rec) in enumerate(zip(tags, adif)):
        none = (not rec.get("CALL") or " " in rec["CALL"] or not is_date(rec.get("QSO_DATE", ""))
                or not is_time(rec.get("TIME_ON", "")))
        check((tag == "X-QSO") == (none or i in off_band), "%s line %d: %s for the ADIF record %r" %
              (name, line, tag, rec))
        if kind == CABRILLO_HF and name_in_table and rec.get("BAND", "").upper() in WARC:
            check(tag == "X-QSO", "%s line %d: a WARC band in an HF contest" % (name, line))
    return len(qsos), len(tags) - len(qsos)


# An example of each word kind of the sent exchange, as --contests shows it.
EXAMPLE = {"RST": "RST", "SERIAL": "#", "ZONE": "14", "ITU-ZONE-OR-HQ": "28", "STATE": "CT",
           "LOCATION": "CT", "SECTION": "CT", "STATE-OR-POWER": "CT", "STATE-OR-SERIAL": "CT",
           "SECTION-OR-DX": "CT", "NAME": "ANNA", "PRECEDENCE": "A", "CHECK": "99",
           "CLASS": "1D", "GRID": "FN31", "EXCH": "X"}


def contests_of(korvel):
    """korvel --contests: per contest its call word, HF or VHF, and the sent
    and received words."""
    r = subprocess.run([korvel, "--contests"], stdout=subprocess.PIPE, timeout=60, check=True)
    out = {}
    for line in r.stdout.decode().splitlines()[1:]:
        cols = re.split(r"  +", line.strip())
        check(len(cols) == 6, "--contests line %r" % line)
        out[cols[0]] = (int(cols[3]), cols[2], cols[4].split(), cols[5].split())
    return out


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--korvel", required=True)
    ap.add_argument("--source", required=True)
    a = ap.parse_args()
    path = find_or_install_library()
    d = tempfile.mkdtemp(prefix="korvel-cabrillo-")
    # The library keeps its settings in the home directory: a fresh one.
    os.environ["HOME"] = d
    os.environ["TQSLDIR"] = os.path.join(d, ".tqsl")
    try:
        tqsl = Tqsl(path)
        for log in ("contest", "rtty_sprint"):
            shutil.copy(os.path.join(a.source, "examples", log + ".DAT"), d)
            run(a.korvel, ["-q", "--adif3", "-o", log + "_adif3", log], d)

        # Without the contest or the station: a usage error, and nothing written.
        for args in (["--cabrillo", "--station-callsign=Q1XYZ", "contest"],
                     ["--cabrillo", "-c", "CQ-WW-CW", "contest"],
                     ["--cabrillo", "-c", "CQ-WW-CW", "--station-callsign=Q1XYZ",
                      "--cabrillo-header=soapbox", "contest"]):
            r = subprocess.run([a.korvel] + args, cwd=d, stdin=subprocess.DEVNULL,
                               stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=60)
            check(r.returncode == 2, "%s: status %d" % (" ".join(args), r.returncode))
            check(not os.path.exists(os.path.join(d, "contest.LOG")), "a usage error writes nothing")

        # TrustedQSL's contest list: the word its Cabrillo reader takes the
        # call from, and HF or VHF.
        theirs = {}
        for c in ET.parse("/usr/share/TrustedQSL/config.xml").getroot().iter("cabrillocontest"):
            theirs[c.text.strip()] = (int(c.get("field")), c.get("type"))
        ours = contests_of(a.korvel)
        check(set(theirs) <= set(ours), "contests of TrustedQSL's list not in the table: %r" %
              sorted(set(theirs) - set(ours)))
        both = sorted(theirs)
        for contest in both:
            call_word, freq, _, _ = ours[contest]
            check((call_word, freq) == theirs[contest], "%s: call word %d and %s, TrustedQSL %r" %
                  (contest, call_word, freq, theirs[contest]))

        # The reader looks a log's contest up by the first word of its name,
        # in capitals: a name of its list with a space or a small letter
        # ("EU Sprint", "CW-Ops") it does not find, and it reads such a log
        # as one of a contest it does not know. The log must come back whole
        # all the same.
        found = {c: tqsl.map_entry(c.split()[0]) for c in both}
        unknown = sorted(c for c in both if found[c] is None)
        for c in both:
            if found[c] is not None:
                check(found[c] == (theirs[c][0], CABRILLO_HF if theirs[c][1] == "HF" else
                                   CABRILLO_VHF), "%s: the reader's map %r" % (c, found[c]))
        # The table's contests beyond the reader's list (Field Day) are read
        # as contests it does not know.
        cases = [(c, log, ["--exchange-sent=" + " ".join(EXAMPLE[w] for w in ours[c][2])],
                  None if found.get(c) is None else
                  CABRILLO_HF if ours[c][1] == "HF" else CABRILLO_VHF)
                 for c in sorted(ours) for log in ("contest", "rtty_sprint")]
        cases[0][2].append("--cabrillo-header=CATEGORY-OPERATOR: SINGLE-OP")
        cases.append(("KORVEL-TEST-SPRINT", "contest", ["--operator=Q2ABC"], None))
        total, per_contest = 0, {}
        for contest, log, more, kind in cases:
            name = "%s.%s.LOG" % (log, re.sub(r"[^A-Za-z0-9-]", "_", contest))
            run(a.korvel, ["-q", "--cabrillo", "-c", contest, "--station-callsign=" + STATION,
                           "-o", name, "--report=" + name + ".txt"] + more + [log], d)
            text = open(os.path.join(d, name), "rb").read()
            tags = check_file_form(text, contest, name)
            # The report lists the X-QSO: lines, by the log's lines.
            accepted = reader_verdicts.record_lines(
                open(os.path.join(d, log + ".DAT"), "rb").read(), reader_verdicts.TODAY_BANDS)
            report = open(os.path.join(d, name + ".txt")).read()
            listed = [int(m.group(1)) for m in re.finditer(r"(?m)^[^:\n]+:(\d+): X-QSO: ", report)]
            off_lines = {int(m.group(1)) for m in re.finditer(
                r"(?m)^[^:\n]+:(\d+): X-QSO: a band %s does not use" % re.escape(contest), report)}
            x_lines = [accepted[i] for i, (_, tag) in enumerate(tags) if tag == "X-QSO"]
            check(len(accepted) == len(tags), "%s: %d records for %d accepted lines" % (
                name, len(tags), len(accepted)))
            check(listed == x_lines, "%s: the report lists X-QSO: lines %r, the log holds %r" % (
                name, listed, x_lines))
            check(re.search(r"; %d X-QSO lines?;" % len(x_lines), report.split("\n")[0]),
                  "%s: the counts line: %r" % (name, report.split("\n")[0]))
            # Every QSO: line has the template's words: the call's word, then the received ones.
            if contest in ours:
                want_words = 1 + ours[contest][0] + len(ours[contest][3])  # "QSO:" is word 0
                for line in text.split(b"\r\n"):
                    if line.startswith(b"QSO:") or line.startswith(b"X-QSO:"):
                        check(len(line.split()) == want_words, "%s: %d words, not %d: %r" %
                              (name, len(line.split()), want_words, line))
            # The ADIF 3 form of the same contest: the same records.
            adif_base = log + "_adif3"
            if contest in ours:
                adif_base = name + "_adif3"
                run(a.korvel, ["-q", "--adif3", "-c", contest, "-o", adif_base, log], d)
            adif = tqsl.read_adif(os.path.join(d, adif_base + ".ADI"))
            off_band = {i for i, n in enumerate(accepted) if n in off_lines}
            qsos, x_qsos = compare(name, contest, kind, tags, adif,
                                   tqsl.read_cabrillo(os.path.join(d, name)), off_band,
                                   contest in ours)
            total += qsos
            per_contest[contest] = per_contest.get(contest, 0) + qsos
            if log == "rtty_sprint":
                check(x_qsos > 0, "the damaged log has records that are no QSO")
        # 60 m, 630 m and 560 m: TrustedQSL's Cabrillo reader takes no
        # frequency of theirs and stops at the line, so they go out as X-QSO:,
        # in a contest the table does not hold too.
        with open(os.path.join(d, "low.DAT"), "wb") as f:
            for n, band in enumerate(("630", "560", " 60", " 20")):
                f.write(("%sCW  05-Jan-03 12:0%d %4d  Q5MY%s          599  599 14\r\n" %
                         (band, n, n + 1, "ABCD"[n])).encode())
        for contest in ("KORVEL-TEST-SPRINT", "CQ-WW-CW"):
            run(a.korvel, ["-q", "--cabrillo", "-c", contest, "--station-callsign=" + STATION,
                           "--exchange-sent=599 14", "-o", "low.LOG", "low"], d)
            _, _, records = tqsl.read_cabrillo(os.path.join(d, "low.LOG"))
            check([r[1]["CALL"] for r in records] == ["Q5MYD"],
                  "%s: low bands read as %r" % (contest, records))

        # A single-band contest may have no QSO in one log, never in both.
        for contest, n in per_contest.items():
            check(n > 0, "%s: some QSOs" % contest)
        print("%d contests of the table, %d of them of TrustedQSL's list, both example logs: "
              "%d QSO: lines read back whole" % (len(ours), len(both), total))
        print("%d of them read as a contest the reader does not find by its name: %s" %
              (len(unknown), ", ".join(unknown)))
        print("PASSED")
    except Failure as e:
        print("FAILED: %s" % e)
        return 1
    finally:
        shutil.rmtree(d, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
