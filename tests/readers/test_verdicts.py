#!/usr/bin/python3
"""The readers' own verdicts against what engine/readers.hpp and the call
rule say they do, on the values and records that matter:

  1. the shared table of call shapes (tests/data/call_shapes.tsv): LoTW's
     upload signer, our rule (the --station-callsign option and the probe)
     and the table agree, the signer's refusal of the Q block apart;
  2. dates, times, modes and bands one by one, and random dates, times and
     records made of the pieces that trouble readers: the signer's library
     and PyQSO's reader against the probe;
  3. our output of the generated damaged log (damaged_log.py), in the
     default form and with --adif3: record by record, the signer's verdict
     and PyQSO's reading against the probe's, and every record has a
     verdict from each reader (tcadif's are written down beside them);
  4. the report of the same runs (--report=FILE) against the readers,
     record by record: it names LoTW on exactly the lines the signer
     refuses (its refusal of the Q block apart, which the report leaves
     out), "ADIF 3" on exactly those tcadif refuses, "lenient" on exactly
     those PyQSO alters or fails on; its counts are the readers' counts,
     and what it says of the whole file is what tcadif's ADIF.parse and
     PyQSO's import do with it.

  test_verdicts.py --korvel BIN --probe BIN --source DIR --cache DIR [--json FILE]

--json keeps the verdicts of step 3 (reader_verdicts.py's document).
Exit status 77 (skipped) when a reader can be neither found nor installed.
"""
import argparse
import ctypes
import json
import os
import random
import re
import shutil
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True  # nothing written into the source tree

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import damaged_log  # noqa: E402
import lotw  # noqa: E402
import reader_verdicts  # noqa: E402
from common import SKIP, Failure, check, skip

RECORD = b"<band:3>20m<mode:2>CW<qso_date:8>20030105<time_on:4>1234<eor>\n"





def install(*packages):
    """apt-get install, once, as root; False when it cannot be done."""
    if not (hasattr(os, "geteuid") and os.geteuid() == 0 and shutil.which("apt-get")):
        return False
    env = dict(os.environ, DEBIAN_FRONTEND="noninteractive")
    try:
        r = subprocess.run(["apt-get", "install", "-y", "-qq"] + list(packages), env=env,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=300)
        if r.returncode != 0:
            subprocess.run(["apt-get", "update", "-qq"], env=env, stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL, timeout=300)
            r = subprocess.run(["apt-get", "install", "-y", "-qq"] + list(packages), env=env,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=300)
        return r.returncode == 0
    except subprocess.TimeoutExpired:
        return False


def readers_present(cache):
    if not os.path.exists(lotw.LIBRARY) and not install("trustedqsl"):
        skip("TrustedQSL's library is missing and cannot be installed (apt-get install trustedqsl)")
    try:
        import pyqso.adif  # noqa: F401
    except ImportError:
        if not install("pyqso"):
            skip("pyqso is missing and cannot be installed (apt-get install pyqso)")
    if not shutil.which("node") or not shutil.which("npm"):
        if not install("nodejs", "npm"):
            skip("node and npm are missing and cannot be installed")
    try:
        return reader_verdicts.tcadif_modules(cache)
    except (lotw.Unavailable, subprocess.TimeoutExpired) as e:
        skip(str(e))


class Probe:
    """engine/readers.hpp's answers, through korvel_reader_rules_probe."""

    def __init__(self, path):
        self.path = path

    def ask(self, questions):
        """questions: [(kind, [bytes...])] -> [answer]"""
        def word(a):
            if isinstance(a, tuple):  # (name, value) for the lotw kind
                return a[0] + "=" + (a[1].hex() or "-")
            return a.hex() or "-"
        lines = "".join("%s %s\n" % (k, " ".join(word(a) for a in args)) for k, args in questions)
        r = subprocess.run([self.path], input=lines.encode(), stdout=subprocess.PIPE, check=True,
                           timeout=60)
        return [json.loads(l) for l in r.stdout.decode().splitlines()]


def unhex(h):
    return bytes.fromhex(h)


def signer_file(signer, records):
    """The signer's verdict on each record (bytes of its fields), one per line."""
    d = tempfile.mkdtemp(prefix="korvel-lotw-")
    try:
        path = os.path.join(d, "t.adi")
        with open(path, "wb") as f:
            f.write(b"<adif_ver:5>3.1.4<eoh>\n" + b"".join(r + b"\n" for r in records))
        v = signer.check_file(path)
        return [v.get(i + 2, (None, "no verdict")) for i in range(len(records))]
    finally:
        shutil.rmtree(d, ignore_errors=True)


def field(name, value):
    return b"<%s:%d>%s" % (name, len(value), value)


def call_shapes(korvel, signer, probe):
    rows = damaged_log.shapes()
    records = [field(b"call", c) + RECORD.rstrip(b"\n") for c, _, _ in rows]
    as_written = signer_file(signer, records)
    granted = signer_file(signer, [lotw.grant_q_block(r) for r in records])
    ours = probe.ask([("shape", [c]) for c, _, _ in rows])
    lotw_ours = probe.ask([("call", [c]) for c, _, _ in rows])
    q_block = []
    for (call, verdict, why), (ok, reason), (gok, greason), shape, mine in zip(
            rows, as_written, granted, ours, lotw_ours):
        good = verdict == "good"
        check(shape == good, "the rule on %r (%s): %s" % (call, why, shape))
        # The option takes exactly the calls of the rule.
        r = subprocess.run([korvel, "--check", "--station-callsign=" + call.decode("latin-1"),
                            "missing.DAT"], stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                           stderr=subprocess.PIPE, timeout=30)
        refused = b"invalid call sign" in r.stderr
        check(refused != good, "--station-callsign=%r: %r" % (call, r.stderr[-200:]))
        # The signer removes white space at both ends before it judges.
        good_for_signer = good or (call.strip(b" \t\n\v\f\r") != call and
                                   probe.ask([("shape", [call.strip(b" \t\n\v\f\r")])])[0])
        check(gok is not None, "the signer gave no verdict on %r" % call)
        check(gok == good_for_signer,
              "the signer, Q block granted, on %r (%s): %s" % (call, why, greason or "taken"))
        if call[:1] in (b"Q", b"q") and gok and not ok:
            check(reason.startswith("Invalid amateur CALL"), "the Q block's refusal: %r" % reason)
            q_block.append(call)
        else:
            check(ok == gok, "%r: as written %r, granted %r" % (call, reason, greason))
        expected = "bad" if not good_for_signer else ("q_block" if call[:1] in (b"Q", b"q") else
                                                      "good")
        check(mine == expected, "lotw_call(%r) = %s, the signer: %s" % (call, mine, expected))
    return len(rows), q_block


def values(signer, probe):
    """Dates and times through the library's own parsers, modes and bands
    through its record checks."""
    lib = signer.lib

    class Date(ctypes.Structure):
        _fields_ = [("a", ctypes.c_int), ("b", ctypes.c_int), ("c", ctypes.c_int)]

    digits = [b"%02d" % n for n in (0, 1, 9, 12, 13, 23, 24, 29, 30, 31, 32, 59, 60, 99)]
    dates = [b"20" + y + m + d for y in (b"03", b"00") for m in digits for d in digits]
    dates += [b"19291231", b"00000101", b"2003 105", b"2003-1-5", b"20-001 0", b"2003-01",
              b"2003010", b"200301050", b"+2003010", b"2003010a", b"-0030105", b" 2003010", b""]
    times = [h + m for h in digits for m in digits]
    times += [b"801", b"12:3", b"12:34", b"12345", b"123456", b"235960", b"1a00", b"08", b"",
              b"0-10", b"12:345", b"1:23", b"12::34", b"2359 ", b" 801"]
    answers = probe.ask([("date", [d]) for d in dates] + [("time", [t]) for t in times])
    for v, mine in zip(dates, answers[:len(dates)]):
        theirs = lib.tqsl_initDate(ctypes.byref(Date()), v) == 0
        check(mine == theirs, "date %r: signer %s, probe %s" % (v, theirs, mine))
    for v, mine in zip(times, answers[len(dates):]):
        theirs = lib.tqsl_initTime(ctypes.byref(Date()), v) == 0
        check(mine == theirs, "time %r: signer %s, probe %s" % (v, theirs, mine))

    # Every mode the signer knows, every ADIF mode, what a logger's three
    # columns hold, in any case; with the submodes the ADIF 3 form writes.
    import xml.etree.ElementTree as ET
    root = ET.parse("/usr/share/TrustedQSL/config.xml").getroot()
    names = {e.text for e in root.iter("adifmode")} | set(signer.modes())
    names |= {"FSK", "RTT", "USB", "LSB", "PH", "DIG", "RY", "TTY", "0CW", "C W", " CW", "cw ",
              "rtty", "Ssb", "DYNAMIC", "MTONE", "OFDM", "QRA64", "T10", "THRB", "TOR", "V4", ""}
    pairs = [(m, b"") for m in sorted(n.encode() for n in names)]
    pairs += [(b"SSB", b"USB"), (b"SSB", b"LSB"), (b"MFSK", b"FT4"), (b"CW", b"PCW"),
              (b"CW", b"XYZ"), (b"XYZ", b"FT4"), (b"FSK", b"USB"), (b"RTTY", b"ASCI")]
    records = [field(b"call", b"K1ABC") + field(b"band", b"20m") + field(b"mode", m) +
               (field(b"submode", s) if s else b"") +
               b"<qso_date:8>20030105<time_on:4>1234<eor>" for m, s in pairs]
    bands = [b"160m", b"80m", b"60m", b"20m", b"2m", b"70cm", b"70Cm", b"70CM", b"1.25m", b"8m",
             b"5m", b"560m", b"submm", b"70C", b"20", b" 20m", b"20m ", b""]
    records += [field(b"call", b"K1ABC") + field(b"band", b) +
                b"<mode:2>CW<qso_date:8>20030105<time_on:4>1234<eor>" for b in bands]
    verdicts = signer_file(signer, records)
    mine = probe.ask([("mode", [m, s]) for m, s in pairs] + [("band", [b]) for b in bands])
    for (m, s), (ok, reason), ans in zip(pairs, verdicts, mine):
        check(ok is not None, "no verdict on mode %r" % m)
        check(bool(unhex(ans)) == ok, "mode %r/%r: signer %r, probe %r" % (m, s, reason, ans))
    for b, (ok, reason), ans in zip(bands, verdicts[len(pairs):], mine[len(pairs):]):
        check(ans == ok, "band %r: signer %r, probe %s" % (b, reason, ans))
    return len(dates) + len(times), len(pairs), len(bands)


def propagation(signer, probe):
    """PROP_MODE and SAT_NAME pairs through the signer's record checks: its
    verdict and its words are the probe's."""
    modes = [b"AS", b"AUE", b"AUR", b"BS", b"ECH", b"EME", b"ES", b"F2", b"FAI", b"GWAVE",
             b"INTERNET", b"ION", b"IRL", b"LOS", b"MS", b"RPT", b"RS", b"SAT", b"TEP", b"TR",
             b"sat", b"Sat", b" SAT", b"SAT\t", b"XX", b"", None]
    sats = [b"AO-7", b"ao-7", b"ISS", b"QO-100", b"Arsene", b"ARSENE", b" SO-50", b"XX-99", b"",
            None]
    pairs = [(m, t) for m in modes for t in sats]
    base = b"<call:5>K1ABC<band:3>20m<mode:2>CW<qso_date:8>20030105<time_on:4>1234"
    records = [base + (field(b"prop_mode", m) if m is not None else b"") +
               (field(b"sat_name", t) if t is not None else b"") + b"<eor>" for m, t in pairs]
    verdicts = signer_file(signer, records)
    fixed = [(b"CALL", b"K1ABC"), (b"BAND", b"20m"), (b"MODE", b"CW"), (b"QSO_DATE", b"20030105"),
             (b"TIME_ON", b"1234")]
    answers = probe.ask([("lotw", [(n.decode(), v) for n, v in fixed] +
                          ([("PROP_MODE", m)] if m is not None else []) +
                          ([("SAT_NAME", t)] if t is not None else [])) for m, t in pairs])
    for (m, t), (ok, reason), ans in zip(pairs, verdicts, answers):
        check(ok is not None, "no verdict on %r %r" % (m, t))
        mine = unhex(ans["reason"]).decode()
        check(ans["refused"] == (not ok) and (ok or mine == reason),
              "PROP_MODE %r SAT_NAME %r: signer %r, probe %r" % (m, t, reason or "takes", mine))
    return len(pairs)


def random_texts(signer, probe, seed=20, count=3000):
    """Random values and records from the pieces that trouble readers: the
    signer's date and time parsers and PyQSO's reader against the probe."""
    rnd = random.Random(seed)
    lib = signer.lib

    class Date(ctypes.Structure):
        _fields_ = [("a", ctypes.c_int), ("b", ctypes.c_int), ("c", ctypes.c_int)]

    pieces = [b"0", b"1", b"2", b"3", b"5", b"9", b"-", b":", b" ", b"\t", b"a", b"+"]
    values = [b"".join(rnd.choice(pieces) for _ in range(rnd.randint(0, 10))) for _ in range(count)]
    answers = probe.ask([("date", [v]) for v in values] + [("time", [v]) for v in values])
    for v, mine in zip(values, answers[:count]):
        check(mine == (lib.tqsl_initDate(ctypes.byref(Date()), v) == 0), "date %r" % v)
    for v, mine in zip(values, answers[count:]):
        check(mine == (lib.tqsl_initTime(ctypes.byref(Date()), v) == 0), "time %r" % v)

    import pyqso.adif as adif
    pieces = [b"<", b">", b":", b"0", b"3", b"5", b"<eor>", b"<EOH>", b"<call:", b"<name:",
              b"<band:3>", b"<mode:2>", b"x", b"A", b"20m", b"CW", b"\n", b" ", b"q1",
              b"<rst_sent:3>599"]
    texts = [b"".join(rnd.choice(pieces) for _ in range(rnd.randint(1, 14))) + b"<eor>\r\n"
             for _ in range(count)]
    answers = probe.ask([("pyqso", [t]) for t in texts])
    for t, ans in zip(texts, answers):
        got, _ = reader_verdicts.pyqso_parse("h<eoh>\r\n" + t.decode())
        mine = None if ans["fails"] else [{unhex(k).decode(): unhex(v).decode()
                                           for k, v in rec.items()} for rec in ans["records"]]
        check(got == mine, "PyQSO on %r: %r, probe %r" % (t, got, mine))
    return 3 * count


def pyqso_against_probe(doc, adis, probe):
    disagree = []
    for form, f in doc["forms"].items():
        records, header = reader_verdicts.written(adis[form])
        texts = [adis[form][r["range"][0]:r["range"][1]] for r in records]
        answers = probe.ask([("pyqso", [t]) for t in texts])
        for r, t, ans in zip(f["records"], texts, answers):
            got = r["pyqso"]["read"]
            mine = None if ans["fails"] else [
                {unhex(k).decode("utf-8", errors="replace"):
                 unhex(v).decode("utf-8", errors="replace") for k, v in rec.items()}
                for rec in ans["records"]]
            if (got is None) != (mine is None) or (got is not None and got != mine):
                disagree.append("%s line %d (%s): PyQSO %r, probe %r" % (
                    form, r["line"], r["case"], got, mine))
    return disagree


FINDING = re.compile(r"^LOG\.DAT:(\d+): ([^:]+): ")
COUNTS = re.compile(r"^(\d+) QSOs converted; LoTW would refuse (\d+), strict ADIF readers (\d+), "
                    r"lenient readers alter (\d+);")
WHO = {"lotw": "LoTW", "tcadif": "ADIF 3", "pyqso": "lenient"}


def named_readers(report):
    """{line: set of the readers the report names for it}"""
    named = {}
    for l in report.splitlines():
        m = FINDING.match(l)
        if m:
            named.setdefault(int(m.group(1)), set()).update(m.group(2).split(", "))
    return named


def refused_by(who, r):
    if who == "lotw":
        return r["lotw"]["beyond_q_block"]["verdict"] == "refuses"
    if who == "tcadif":
        return r["tcadif"]["verdict"] == "refuses"
    return r["pyqso"]["verdict"] in ("alters", "fails the file")


def report_against_readers(doc):
    """Every disagreement between the report and the readers, with what the
    reader said; and the report's counts line beside the readers' counts."""
    disagree = []
    for form, f in doc["forms"].items():
        report = f["report"]
        named = named_readers(report)
        lines = {r["line"] for r in f["records"]}
        for n in sorted(set(named) - lines):
            if named[n] & set(WHO.values()):
                disagree.append("%s line %d: a reader named on a line that is no record" % (form, n))
        for r in f["records"]:
            for who, label in WHO.items():
                real = refused_by(who, r)
                said = label in named.get(r["line"], set())
                if real != said:
                    v = r[who]
                    disagree.append("%s line %d (%s): %s %s, the report %s" % (
                        form, r["line"], r["case"], who,
                        "takes it" if not real else "%s (%s)" % (
                            v["verdict"], v.get("beyond_q_block", v).get("reason") or
                            v.get("reason") or {k: v[k] for k in v if k not in ("read",)}),
                        "names it" if said else "does not name it"))
        # The counts line counts the records the readers refuse and alter.
        m = COUNTS.match(report.splitlines()[0])
        check(m, "%s: the report's first line %r" % (form, report.splitlines()[0]))
        want = [len(f["records"])] + [sum(refused_by(w, r) for r in f["records"])
                                      for w in ("lotw", "tcadif", "pyqso")]
        check([int(g) for g in m.groups()] == want,
              "%s: counts %r, the readers %r" % (form, m.group(0), want))
        # The whole file: tcadif's ADIF.parse and PyQSO's import.
        parse = f["files"]["tcadif"]["parse"]
        whole_note = "Strict ADIF readers that read a whole file at once refuse all of it"
        check((whole_note in report) == (not parse["ok"]),
              "%s: ADIF.parse %r, the report's note %s" % (form, parse, whole_note in report))
        if form == "adif3" and not parse["ok"]:
            first = min(r["line"] for r in f["records"] if refused_by("tcadif", r))
            check("at line %d, the first record they refuse" % first in report,
                  "adif3: tcadif's first refusal is line %d" % first)
        # Lengths count bytes: the note names the first record that a reader
        # counting characters (tcadif on the whole text) cuts otherwise.
        m = re.search(r"^Line (\d+) is the first whose value holds UTF-8 text", report, re.M)
        misread = f["files"]["tcadif"]["first_misread_line"]
        check((int(m.group(1)) if m else None) == misread,
              "%s: tcadif's whole text first cuts line %r otherwise, the report's note: %r" % (
                  form, misread, m.group(0) if m else None))
        nothing = "PyQSO imports nothing from this file" in report
        check(nothing == (not f["files"]["pyqso"]["import"]["ok"]),
              "%s: PyQSO's import %r, the report says it imports nothing: %s" % (
                  form, f["files"]["pyqso"]["import"], nothing))
    return disagree


# Chosen columns the readers type or check, with values each reader takes
# and refuses, in one log each: its options, then the values.
COLUMNS = [
    (["-x", "54-70:dxcc"], [b"0", b"1", b"14", b"014", b"291", b"332", b"523", b"999", b"-1",
                            b"1 4", b"\x81"]),
    (["-x", "54-70:rx_pwr"], [b"100", b"1e2", b"\x81", b"KW", b"k", b"-5", b"-0", b".", b"5.",
                              b"1.5.2", b"abc", b"t", b"\xc3\xa4"]),
    (["-x", "54-70:arrl_sect"], [b"CT", b"ct", b"XX", b"\x81", b"\t1", b"\xc3\xa4"]),
    (["-x", "54-70:srx"], [b"0", b"-0", b"-1", b"12", b"1.5"]),
    (["-x", "54-70:ten_ten"], [b"0", b"00", b"1", b"1234567890", b"-1"]),
    (["-x", "54-61:prop_mode", "-x", "62-70:sat_name"],
     [p.ljust(8) + s for p, s in [
         (b"SAT", b"AO-7"), (b"SAT", b""), (b"RPT", b""), (b"INTERNET", b""), (b"LOS", b""),
         (b"sat", b"AO-7"), (b"SAT", b"ISS"), (b"SAT", b"ao-7"), (b"", b"AO-7"), (b"EME", b"AO-7"),
         (b"EME", b""), (b"F2", b""), (b"\tSAT", b"QO-100"), (b"SAT", b" SO-50")]]),
    # Code-page letters, which PyQSO reads as UTF-8, and UTF-8 ones.
    (["-x", "54-64:name"], [b"JURGEN", b"J\x81RGEN", b"J\xfcRGEN", b"JOS\xe9", b"J\xc3\x9cRGEN",
                            b"ANNA"]),
]


def columns_against_readers(korvel, cache, signer):
    """The report on each column log against every reader, both forms."""
    disagree, records = [], 0
    for args, values in COLUMNS:
        log = b"".join(b" 20CW  05-Jan-03 12:%02d %4d  Q5%sX          599  599 %s\r\n" % (
            i, i + 1, bytes([65 + i // 26, 65 + i % 26]), v) for i, v in enumerate(values))
        doc = reader_verdicts.verdicts(korvel, cache, log, [(i + 1, repr(v)) for i, v in
                                                            enumerate(values)], signer, args)
        disagree += ["%s: %s" % (" ".join(args), d) for d in report_against_readers(doc)]
        records += len(values)
    return disagree, records


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--korvel", required=True)
    ap.add_argument("--probe", required=True)
    ap.add_argument("--source", required=True)
    ap.add_argument("--cache", required=True)
    ap.add_argument("--json")
    a = ap.parse_args()
    a.korvel = os.path.abspath(a.korvel)
    readers_present(a.cache)
    try:
        signer = lotw.Signer()
    except lotw.Unavailable as e:
        skip(str(e))
    probe = Probe(a.probe)
    try:
        n_calls, q_block = call_shapes(a.korvel, signer, probe)
        n_times, n_modes, n_bands = values(signer, probe)
        n_random = random_texts(signer, probe)
        n_propagation = propagation(signer, probe)

        log, cases = damaged_log.make()
        doc = reader_verdicts.verdicts(a.korvel, a.cache, log, cases, signer)
        # The output bytes again, for the probe's reading of each record.
        adis = {}
        d = tempfile.mkdtemp(prefix="korvel-verdicts-")
        try:
            with open(os.path.join(d, "LOG.DAT"), "wb") as f:
                f.write(log)
            for form, args in reader_verdicts.FORMS.items():
                subprocess.run([a.korvel] + args + ["-o", form, "LOG"], cwd=d,
                               env=dict(os.environ, SOURCE_DATE_EPOCH="1800000000"),
                               stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL, timeout=120)
                adis[form] = open(os.path.join(d, form + ".ADI"), "rb").read()
        finally:
            shutil.rmtree(d, ignore_errors=True)
        if a.json:
            os.makedirs(os.path.dirname(os.path.abspath(a.json)), exist_ok=True)
            with open(a.json, "w") as f:
                json.dump(doc, f, indent=1)
        for form, f in doc["forms"].items():
            for r in f["records"]:
                for who in ("lotw", "tcadif", "pyqso"):
                    check(r[who]["verdict"] in ("takes", "refuses", "alters", "fails the file"),
                          "%s line %d: %s gave %r" % (form, r["line"], who, r[who]))
        disagree = records_against_probe_bytes(doc, adis, probe) + \
            pyqso_against_probe(doc, adis, probe)
        check(not disagree, "readers and engine/readers.hpp disagree:\n  " +
              "\n  ".join(disagree[:20]))
        disagree = report_against_readers(doc)
        check(not disagree, "the report and the readers disagree on %d records:\n  " % len(
            disagree) + "\n  ".join(disagree[:40]))
        disagree, n_columns = columns_against_readers(a.korvel, a.cache, signer)
        check(not disagree, "on chosen columns the report and the readers disagree:\n  " +
              "\n  ".join(disagree[:40]))
        # With --adif3, PyQSO imports every record of the damaged log.
        adif3 = doc["forms"]["adif3"]
        check(adif3["files"]["pyqso"]["import"]["ok"] and
              adif3["files"]["pyqso"]["import"]["records"] == len(adif3["records"]),
              "adif3: PyQSO's import %r" % adif3["files"]["pyqso"]["import"])

        print("readers: %s" % "; ".join(doc["readers"].values()))
        print("call shapes: %d agree with the signer (%d refused for the Q block alone: %s)" % (
            n_calls, len(q_block), " ".join(repr(c.decode("latin-1")) for c in q_block)))
        print("values: %d dates and times, %d modes, %d bands agree with the signer" % (
            n_times, n_modes, n_bands))
        print("random: %d dates, times and PyQSO records agree with the probe" % n_random)
        print("propagation: %d PROP_MODE and SAT_NAME pairs agree with the signer" % n_propagation)
        print("columns: the report names each reader on exactly the records it refuses or "
              "alters, on %d values of typed and LoTW's columns, both forms" % n_columns)
        for form, f in doc["forms"].items():
            print("%s: %s" % (form, ", ".join("%s %d" % kv for kv in f["counts"].items())))
            print("  whole file: tcadif ADIF.parse %s; PyQSO import %s" % (
                "takes it" if f["files"]["tcadif"]["parse"]["ok"] else
                "throws (%s)" % f["files"]["tcadif"]["parse"]["reason"],
                "%d records" % f["files"]["pyqso"]["import"]["records"]
                if f["files"]["pyqso"]["import"]["ok"] else
                "fails (%s): nothing imported" % f["files"]["pyqso"]["import"]["error"]))
        for form, f in doc["forms"].items():
            named = named_readers(f["report"])
            print("%s report: %s" % (form, ", ".join(
                "%s named on %d records" % (label, sum(label in named.get(r["line"], ())
                                                       for r in f["records"]))
                for label in WHO.values())))
        print("ok: every record of both forms has each reader's verdict; LoTW's and PyQSO's "
              "are engine/readers.hpp's; the report names each reader on exactly the records it "
              "refuses or alters (LoTW's Q block apart), in both forms")
    except Failure as e:
        print("FAILED: %s" % e)
        return 1
    return 0


def records_against_probe_bytes(doc, adis, probe):
    """LoTW record by record: the probe judges the fields' bytes as written."""
    disagree = []
    for form, f in doc["forms"].items():
        records, _ = reader_verdicts.written(adis[form])
        keep = {"CALL", "BAND", "MODE", "SUBMODE", "QSO_DATE", "TIME_ON", "PROP_MODE", "SAT_NAME"}
        answers = probe.ask([("lotw", [(n, v) for n, v in rec["fields"] if n in keep])
                             for rec in records])
        for r, ans in zip(f["records"], answers):
            v = r["lotw"]
            check(v["verdict"] != "no verdict", "%s line %d: the signer gave no verdict" % (
                form, r["line"]))
            real = v["beyond_q_block"]
            reason = v["reason"] if real["reason"].startswith("Invalid amateur CALL") else \
                real["reason"]
            mine = unhex(ans["reason"]).decode("utf-8", errors="replace")
            if (ans["refused"] != (real["verdict"] == "refuses") or
                    ans["q_block"] != v.get("q_block", False) or
                    (ans["refused"] and mine != reason)):
                disagree.append("%s line %d (%s): LoTW %r%s, probe %r%s" % (
                    form, r["line"], r["case"], reason, " [Q]" if v.get("q_block") else "",
                    mine, " [Q]" if ans["q_block"] else ""))
    return disagree


if __name__ == "__main__":
    sys.exit(main())
