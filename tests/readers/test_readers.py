#!/usr/bin/python3
"""Reads KORVEL's output of a damaged RTTY log with real ADIF readers: tcadif
(npm) and PyQSO's pyqso.adif (Debian), installing them when missing.

Shows that the classic output stays byte for byte the same; that with
--adif3 --station-callsign every record the report names for no strict or
lenient reader is read back with all its fields; and that the report's
verdicts are the readers': the records it names for strict ADIF readers are
those tcadif refuses, the records it names for lenient readers those PyQSO
alters, and a call with a space inside, which tcadif takes (it checks a
call's characters, not its form), is named for LoTW alone.

  test_readers.py --korvel BIN --source DIR --cache DIR

Exit status 77 (skipped) when a reader can be neither found nor installed.
"""
import argparse
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True  # nothing written into the source tree
from common import BANDS, SKIP, TODAY_BANDS, Failure, check, record_lines, skip






def as_root():
    return hasattr(os, "geteuid") and os.geteuid() == 0


def apt_install(*packages):
    if not as_root() or not shutil.which("apt-get"):
        return False
    env = dict(os.environ, DEBIAN_FRONTEND="noninteractive")
    for attempt in range(2):
        if attempt == 1:
            subprocess.run(["apt-get", "update", "-qq"], env=env, stdout=subprocess.DEVNULL)
        r = subprocess.run(["apt-get", "install", "-y", "-qq"] + list(packages), env=env,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        if r.returncode == 0:
            return True
    return False


def pyqso_reader():
    try:
        import pyqso.adif
    except ImportError:
        if not apt_install("pyqso"):
            skip("pyqso.adif is missing and cannot be installed (apt-get install pyqso)")
        import importlib
        importlib.invalidate_caches()
        import pyqso.adif
    return pyqso.adif


def tcadif_dir(cache):
    if not shutil.which("node") or not shutil.which("npm"):
        if not apt_install("nodejs", "npm") or not shutil.which("npm"):
            skip("node and npm are missing and cannot be installed")
    modules = os.path.join(cache, "node_modules")
    if not os.path.isdir(os.path.join(modules, "tcadif")):
        os.makedirs(cache, exist_ok=True)
        r = subprocess.run(["npm", "install", "--no-audit", "--no-fund", "--prefix", cache,
                            "tcadif@2"], stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        if r.returncode != 0 or not os.path.isdir(os.path.join(modules, "tcadif")):
            skip("npm install tcadif failed: %s" % r.stdout.decode(errors="replace")[-300:])
    return modules


def tcadif_read(modules, script, path):
    r = subprocess.run(["node", script, path], env=dict(os.environ, NODE_PATH=modules),
                       stdout=subprocess.PIPE, stderr=subprocess.PIPE, check=True)
    return json.loads(r.stdout)


def written_records(adi):
    """The fields of each record as written, by the declared lengths: what
    the readers must give back."""
    body = adi[adi.index(b"<eoh>") + 5:]
    records, fields, i = [], {}, 0
    tag = re.compile(rb"<([A-Za-z_0-9]+)(?::(\d+))?(?::[A-Za-z])?>")
    while True:
        m = tag.search(body, i)
        if not m:
            break
        name = m.group(1).decode().upper()
        if name == "EOR":
            records.append(fields)
            fields = {}
            i = m.end()
            continue
        n = int(m.group(2))
        fields[name] = body[m.end():m.end() + n]
        i = m.end() + n
    return records




def report_lines(text, who):
    """Line number -> reasons, of the report's findings that name `who`
    ("LoTW", "ADIF 3", "lenient", or "changed" for what the ADIF 3 form wrote
    otherwise)."""
    found = {}
    for line in text.split("\n"):
        m = re.match(r"[^:]+:(\d+): ([^:]+): (.*)", line)
        if m and who in m.group(2).split(", "):
            found.setdefault(int(m.group(1)), []).append(m.group(3))
    return found


def run(korvel, args, cwd):
    env = dict(os.environ, SOURCE_DATE_EPOCH="1800000000")
    return subprocess.run([korvel] + args, cwd=cwd, env=env, stdin=subprocess.DEVNULL,
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=60)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--korvel", required=True)
    ap.add_argument("--source", required=True)
    ap.add_argument("--cache", required=True)
    a = ap.parse_args()
    adif = pyqso_reader()
    modules = tcadif_dir(a.cache)
    script = os.path.join(a.source, "tests", "readers", "tcadif_records.js")
    log = open(os.path.join(a.source, "examples", "rtty_sprint.DAT"), "rb").read()
    golden = open(os.path.join(a.source, "tests", "data", "rtty_sprint.expected.adi"), "rb").read()
    lines = record_lines(log)
    d = tempfile.mkdtemp(prefix="korvel-readers-")
    try:
        with open(os.path.join(d, "sprint.DAT"), "wb") as f:
            f.write(log)

        # The classic output, byte for byte; the report says what readers refuse.
        r = run(a.korvel, ["--strict", "--report=classic.txt", "sprint"], d)
        check(r.returncode == 3, "--strict on a log with refused records: status %d" % r.returncode)
        classic = open(os.path.join(d, "sprint.ADI"), "rb").read()
        check(classic == golden, "the classic output changed")
        report = open(os.path.join(d, "classic.txt")).read()
        # On stderr the same counts, broken at 80 columns.
        check(r.stderr.decode().replace("\n  ", " ").startswith("korvel: " +
                                                               report.split("\n")[0]),
              "stderr starts with the report's counts: %r" % r.stderr[:120])
        refused = report_lines(report, "ADIF 3")
        altered = report_lines(report, "lenient")
        read = tcadif_read(modules, script, os.path.join(d, "sprint.ADI"))
        check(not read["header"]["ok"] and "ADIF_VER" in read["header"]["reason"],
              "tcadif refuses the classic header (adif_ver 1.6): %r" % read["header"])
        check(len(read["records"]) == len(lines), "one record per accepted line")
        compare_verdicts("classic", read, lines, refused, report)

        # PyQSO takes every record but loses or drops fields: only in records
        # that the report calls refused or altered, and in every record it
        # calls altered (the field after a zero-length one).
        pyqso = adif.ADIF().parse_adi(classic.decode("utf-8", errors="replace"))
        written = written_records(classic)
        check(len(pyqso) == len(written), "PyQSO reads every record")
        lost = set()
        for n, (got, put) in zip(lines, zip(pyqso, written)):
            for name in adif.AVAILABLE_FIELD_NAMES_ORDERED:
                if name in put and put[name] and not same(name, got.get(name), put[name]):
                    lost.add(n)
        check(lost == set(altered),
              "PyQSO alters records the report does not name for lenient readers: %r; it names "
              "records PyQSO reads whole: %r" % (sorted(lost - set(altered)),
                                                 sorted(set(altered) - lost)))

        # --check writes nothing, and says by its status that readers refuse records.
        os.remove(os.path.join(d, "sprint.ADI"))
        r = run(a.korvel, ["--check", "sprint"], d)
        check(r.returncode == 3 and not os.path.exists(os.path.join(d, "sprint.ADI")),
              "--check: status %d, files %r" % (r.returncode, os.listdir(d)))

        # The ADIF 3 form with the station's call.
        r = run(a.korvel, ["--adif3", "--station-callsign=Q1XYZ", "--report=adif3.txt", "-o",
                           "sprint3", "sprint"], d)
        check(r.returncode == 0, "--adif3 run: %d %r" % (r.returncode, r.stderr[-300:]))
        adi3 = open(os.path.join(d, "sprint3.ADI"), "rb").read()
        check(max(adi3) < 128, "the ADIF 3 form is ASCII")
        report3 = open(os.path.join(d, "adif3.txt")).read()
        refused3 = report_lines(report3, "ADIF 3")
        altered3 = report_lines(report3, "lenient")
        changed3 = report_lines(report3, "changed")
        read3 = tcadif_read(modules, script, os.path.join(d, "sprint3.ADI"))
        check(read3["header"]["ok"], "tcadif takes the ADIF 3 header: %r" % read3["header"])
        lines = record_lines(log, TODAY_BANDS)
        compare_verdicts("adif3", read3, lines, refused3, report3)
        check(len(refused3) < len(refused), "the ADIF 3 form leaves fewer refused records")
        check(any("written as \"RTTY\"" in r for rs in changed3.values() for r in rs),
              "the report says RTT was written as RTTY")

        written3 = written_records(adi3)
        pyqso3 = adif.ADIF().parse_adi(adi3.decode("ascii"))
        well_formed = [i for i, n in enumerate(lines) if n not in refused3 and n not in altered3]
        check(len(well_formed) >= len(lines) - 6, "most records are well formed: %d" % len(well_formed))
        for i in well_formed:
            put, got = written3[i], read3["records"][i]
            check(got["ok"], "tcadif refuses the well-formed record of line %d" % lines[i])
            check(put.get("STATION_CALLSIGN") == b"Q1XYZ", "station_callsign in line %d" % lines[i])
            for name, value in put.items():
                check(same(name, got["fields"].get(name), value),
                      "tcadif, line %d: %s %r read as %r" % (lines[i], name, value,
                                                             got["fields"].get(name)))
            for name in adif.AVAILABLE_FIELD_NAMES_ORDERED:
                if name in put:
                    check(same(name, pyqso3[i].get(name), put[name]),
                          "PyQSO, line %d: %s %r read as %r" % (lines[i], name, put[name],
                                                              pyqso3[i].get(name)))
        # An extra column of a typed field (the CQ zone): the report's verdicts
        # on its values are tcadif's too.
        example = open(os.path.join(a.source, "examples", "contest.DAT"), "rb").read()
        with open(os.path.join(d, "contest.DAT"), "wb") as f:
            f.write(example)
        r = run(a.korvel, ["--adif3", "-x", "54-56:cqz", "--report=cqz.txt", "-o", "cqz", "contest"], d)
        check(r.returncode == 0, "cqz run: %d" % r.returncode)
        refused_cqz = report_lines(open(os.path.join(d, "cqz.txt")).read(), "ADIF 3")
        read_cqz = tcadif_read(modules, script, os.path.join(d, "cqz.ADI"))
        compare_verdicts("cqz column", read_cqz, record_lines(example, TODAY_BANDS), refused_cqz,
                         open(os.path.join(d, "cqz.txt")).read(), calls_with_space=False)
        check(len(refused_cqz) > 100, "exchanges that are no CQ zone: %d" % len(refused_cqz))

        # --adif3 -c CONTEST: the received exchange in the contest's typed
        # fields, which tcadif takes with its own checks of each field.
        typed = [
            ("CQ-WW-CW", "14", {"CQZ": "14"}),
            ("IARU-HF", "28", {"ITUZ": "28"}),
            ("ARRL-SS-CW", "12 A 72 CT", {"SRX": "12", "PRECEDENCE": "A", "CHECK": "72",
                                          "ARRL_SECT": "CT"}),
            ("NAQP-CW", "ANNA MA", {"NAME": "ANNA", "STATE": "MA"}),
            ("ARRL-DX-CW", "KW", {"RX_PWR": "1000"}),
            ("ARRL-DX-SSB", "ON", {"STATE": "ON"}),
            ("ARRL-FD", "3A EMA", {"CLASS": "3A", "ARRL_SECT": "EMA"}),
            ("ARRL-VHF-JAN", "FN31", {"GRIDSQUARE": "FN31"}),
            ("NA-SPRINT-CW", "7 BOB CA", {"SRX": "7", "NAME": "BOB", "STATE": "CA"}),
            ("CQ-WW-RTTY", "5 DX", {"CQZ": "5", "SRX_STRING": "DX"}),
            # No zone: the word goes to SRX_STRING, and nothing is lost.
            ("CQ-WW-CW", "ANNA HILLCREST", {"SRX_STRING": "ANNA HILLCREST"}),
        ]
        # ADIF's spelling of the contest, as tcadif's contest list has it.
        adif_id = {"ARRL-FD": "ARRL-FIELD-DAY"}
        for n, (contest, exchange, fields) in enumerate(typed):
            band = " 2" if contest.startswith("ARRL-VHF") else " 20"
            line = ("%-3sCW  05-Jan-03 12:%02d %4d  Q5MYX          599  599 %s" %
                    (band.rjust(3), n, n + 1, exchange))
            with open(os.path.join(d, "typed.DAT"), "w") as f:
                f.write(line + "\r\n")
            r = run(a.korvel, ["--adif3", "-c", contest, "-o", "typed", "typed"], d)
            check(r.returncode == 0, "typed %s run: %d" % (contest, r.returncode))
            got = tcadif_read(modules, script, os.path.join(d, "typed.ADI"))
            check(got["header"]["ok"] and len(got["records"]) == 1 and got["records"][0]["ok"],
                  "tcadif takes the %s record: %r" % (contest, got))
            rec = got["records"][0]["fields"]
            want = dict(fields, CONTEST_ID=adif_id.get(contest, contest))
            for name, value in want.items():
                check(str(rec.get(name)) == value, "tcadif, %s: %s %r read as %r" %
                      (contest, name, value, rec.get(name)))
        print("tcadif takes the typed fields of %d contest records" % len(typed))

        # Every contest of the table (korvel --contests) on both example logs:
        # tcadif refuses the records the report names for strict readers and
        # no other, and reads every other record's fields, the typed ones of
        # the template included, as written.
        listing = subprocess.run([a.korvel, "--contests"], stdout=subprocess.PIPE, check=True,
                                 timeout=60).stdout.decode().splitlines()[1:]
        names = [re.split(r"  +", l.strip())[0] for l in listing]
        check(len(names) >= 40, "--contests lists %d contests" % len(names))
        shutil.copy(os.path.join(a.source, "examples", "rtty_sprint.DAT"), d)
        typed_seen = {}
        for contest in names:
            for log in ("contest", "rtty_sprint"):
                base = "%s_%s" % (log, re.sub(r"[^A-Za-z0-9-]", "_", contest))
                r = run(a.korvel, ["-q", "--adif3", "-c", contest, "--report=" + base + ".txt",
                                   "-o", base, log], d)
                check(r.returncode == 0, "%s: %d %r" % (base, r.returncode, r.stderr[-300:]))
                report_c = open(os.path.join(d, base + ".txt")).read()
                adi_c = open(os.path.join(d, base + ".ADI"), "rb").read()
                read_c = tcadif_read(modules, script, os.path.join(d, base + ".ADI"))
                lines_c = record_lines(open(os.path.join(d, log + ".DAT"), "rb").read(),
                                       TODAY_BANDS)
                check(read_c["header"]["ok"] and len(read_c["records"]) == len(lines_c),
                      "%s: header %r, %d records" % (base, read_c["header"], len(read_c["records"])))
                refused_c = report_lines(report_c, "ADIF 3")
                compare_verdicts(base, read_c, lines_c, refused_c, report_c,
                                 calls_with_space=log == "rtty_sprint")
                for n, put, got in zip(lines_c, written_records(adi_c), read_c["records"]):
                    if n in refused_c:
                        continue
                    check(got["ok"], "%s: tcadif refuses line %d" % (base, n))
                    for name, value in put.items():
                        v = got["fields"].get(name)
                        check(same(name, None if v is None else str(v), value),
                              "tcadif, %s line %d: %s %r read as %r" % (base, n, name, value, v))
                        if name in ("SRX", "CQZ", "ITUZ", "STATE", "ARRL_SECT", "RX_PWR", "NAME",
                                    "PRECEDENCE", "CHECK", "CLASS", "GRIDSQUARE", "SRX_STRING"):
                            typed_seen[name] = typed_seen.get(name, 0) + 1
        # The example logs' exchanges (serials, names, zones, places) go to
        # fields of their own, not all to one string.
        for name in ("SRX", "CQZ", "ITUZ", "NAME", "RX_PWR", "SRX_STRING"):
            check(typed_seen.get(name, 0) > 0, "no %s in any contest's records: %r" %
                  (name, typed_seen))
        print("tcadif reads the ADIF 3 records of %d contests, both example logs: %s" %
              (len(names), ", ".join("%s %d" % kv for kv in sorted(typed_seen.items()))))
        # A log that opens with a UTF-8 byte-order mark: the mark is no part
        # of the first line, and both readers get its first QSO, in both forms.
        with open(os.path.join(d, "bom.DAT"), "wb") as f:
            f.write(b"\xef\xbb\xbf" + b"".join(
                b" 20CW  05-Jan-03 12:0%d    %d  K%dABC          599  599 ANNA\r\n" % (n, n, n)
                for n in (1, 2)))
        for args in ([], ["--adif3"]):
            r = run(a.korvel, args + ["-o", "bom", "bom"], d)
            check(r.returncode == 0 and b"2 QSOs converted" in r.stderr and
                  b"skipped" in r.stderr and b"0 lines skipped" in r.stderr,
                  "bom %r: %r" % (args, r.stderr[-300:]))
            adi = open(os.path.join(d, "bom.ADI"), "rb").read()
            got = tcadif_read(modules, script, os.path.join(d, "bom.ADI"))
            check([rec["ok"] and rec["fields"].get("CALL") for rec in got["records"]] ==
                  ["K1ABC", "K2ABC"], "tcadif, bom %r: %r" % (args, got["records"]))
            py = adif.ADIF().parse_adi(adi.decode("ascii"))
            check([rec.get("CALL") for rec in py] == ["K1ABC", "K2ABC"],
                  "PyQSO, bom %r: %r" % (args, py))
        print("a byte-order mark: both QSOs read by tcadif and PyQSO, in both forms")

        print("tcadif refused (classic): %s" % summary(read, lines))
        print("tcadif refused (--adif3): %s" % summary(read3, lines))
        print("PyQSO altered (classic): lines %s" % sorted(lost))
        print("ok: %d records, %d well formed in the ADIF 3 form, read back whole by tcadif and "
              "PyQSO" % (len(lines), len(well_formed)))
    except Failure as e:
        print("FAILED: %s" % e)
        return 1
    finally:
        shutil.rmtree(d, ignore_errors=True)
    return 0


def same(name, got, put):
    """A reader's value against the bytes written: the readers put calls and
    enumerations in one case."""
    if got is None:
        return False
    # Bytes that are no UTF-8 stay apart from the U+FFFD a reader makes of them.
    put = put.decode("utf-8", errors="surrogateescape")
    if name in ("CALL", "MODE", "SUBMODE", "BAND", "STATION_CALLSIGN", "OPERATOR", "MY_GRIDSQUARE"):
        return got.upper() == put.upper()
    return got == put


def compare_verdicts(form, read, lines, refused, report, calls_with_space=True):
    by_tcadif = {n for n, rec in zip(lines, read["records"]) if not rec["ok"]}
    by_report = set(refused)
    check(by_tcadif == by_report,
          "%s: refused by tcadif %r, named for strict readers %r" % (form, sorted(by_tcadif),
                                                                   sorted(by_report)))
    # A call with a space inside: a valid ADIF string to tcadif, refused by
    # LoTW's check for its form; the report names LoTW alone for it.
    call_form = {n for n, reasons in report_lines(report, "LoTW").items()
                 if any(re.match(r'call ".* .*" is not a call sign$', r) for r in reasons)}
    check(bool(call_form) == calls_with_space, "%s: the calls with a space named: %r" % (form, call_form))
    for n in call_form:
        check(read["records"][lines.index(n)]["ok"], "%s: tcadif refuses line %d" % (form, n))


def summary(read, lines):
    return ", ".join("line %d (%s)" % (n, rec["reason"])
                     for n, rec in zip(lines, read["records"]) if not rec["ok"])


if __name__ == "__main__":
    sys.exit(main())
