#!/usr/bin/python3
"""Reads KORVEL's output of a damaged RTTY log with real ADIF readers: tcadif
(npm) and PyQSO's pyqso.adif (Debian), installing them when missing.

Shows that the classic output stays byte for byte the same; that with
--adif3 --station-callsign every record the report does not call refused is
read back with all its fields; and that the report's verdicts are tcadif's:
a record the report calls refused is refused by tcadif and the other way
round, the one exception being a call with a space inside, which tcadif
takes (it checks a call's characters, not its form) while award uploads
refuse it.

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

SKIP = 77
BANDS = {b"160", b" 80", b" 40", b" 30", b" 20", b" 17", b" 15", b" 12", b" 10", b"  2", b"70C"}
# With --adif3 the codes that name a band of today's band plan without
# doubt convert too: metres right-aligned, centimetres with C or c.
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


def as_root():
    return hasattr(os, "geteuid") and os.geteuid() == 0


# A reader that is missing is installed with short timeouts and one retry,
# so that a registry out of reach costs under a minute; scripts/build.sh
# installs the Debian packages beforehand, this is for a build tree made
# otherwise.
APT_NET = ["-o", "Acquire::http::Timeout=10", "-o", "Acquire::https::Timeout=10",
           "-o", "Acquire::Retries=0"]
NPM_NET = ["--fetch-timeout=10000", "--fetch-retries=0"]
UPDATE_TIMEOUT = 45
INSTALL_TIMEOUT = 300


def one_line(text, noise=()):
    """The first telling line of a tool's complaint."""
    lines = [l.strip() for l in text.splitlines() if l.strip()]
    told = [l for l in lines if not any(n in l for n in noise)]
    return (told or lines or ["no output"])[0][:200]


def attempt(argv, timeout=INSTALL_TIMEOUT, **kw):
    """(ok, output) of one install step, which never outlasts its timeout."""
    try:
        r = subprocess.run(argv, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                           stderr=subprocess.STDOUT, timeout=timeout, **kw)
    except subprocess.TimeoutExpired:
        return False, "%s gave no answer in %d s" % (" ".join(argv[:2]), timeout)
    return r.returncode == 0, r.stdout.decode(errors="replace")


def need_packages(*packages):
    """Installs the Debian packages given, or skips the test saying why."""
    names = " ".join(packages)
    if not as_root() or not shutil.which("apt-get"):
        skip("%s: not installed, and only root may install (apt-get install %s)" % (names, names))
    env = dict(os.environ, DEBIAN_FRONTEND="noninteractive")
    updated, told = True, ""
    for retry in (False, True):
        if retry:
            updated, told = attempt(["apt-get", "update", "-qq"] + APT_NET, UPDATE_TIMEOUT, env=env)
        ok, out = attempt(["apt-get", "install", "-y", "-qq"] + APT_NET + list(packages), env=env)
        if ok:
            return
    # A mirror out of reach says so in the update, not in the install.
    if not updated or re.search(r"Failed to fetch|Could not|timed out", told):
        skip("apt-get update failed: %s" % one_line(told, ("Some index files",)))
    skip("apt-get install %s failed: %s" % (names, one_line(out, ("W: ",))))


def pyqso_reader():
    try:
        import pyqso.adif
    except ImportError:
        need_packages("pyqso")
        import importlib
        importlib.invalidate_caches()
        import pyqso.adif
    return pyqso.adif


def tcadif_dir(cache):
    if not shutil.which("node") or not shutil.which("npm"):
        need_packages("nodejs", "npm")
    modules = os.path.join(cache, "node_modules")
    if not os.path.isdir(os.path.join(modules, "tcadif")):
        os.makedirs(cache, exist_ok=True)
        for _ in range(2):
            ok, out = attempt(["npm", "install", "--no-audit", "--no-fund", "--prefix", cache]
                              + NPM_NET + ["tcadif@2"])
            if ok and os.path.isdir(os.path.join(modules, "tcadif")):
                break
        else:
            skip("npm install tcadif failed: %s" % one_line(
                out, ("npm WARN", "npm warn", " code ", " errno ", " syscall ", "A complete log")))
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


def record_lines(log, bands=BANDS):
    """The input line numbers of the lines that became records, by the band
    table alone."""
    log = log.split(b"\x1a")[0]
    lines = log.split(b"\r")
    lines = [l[1:] if i > 0 and l.startswith(b"\n") else l for i, l in enumerate(lines)]
    if lines and lines[-1] == b"":
        lines.pop()
    return [n + 1 for n, l in enumerate(lines) if l[:3] in bands]


# Which readers a finding names, as the report's lines name them
# ("LOG.DAT:9: LoTW, ADIF 3, lenient: mode ..."), by the old section a
# test asks for.
WHO = {"Records ADIF readers will refuse": "ADIF 3",
       "Records some ADIF readers alter": "lenient",
       "Values the ADIF 3 form wrote otherwise": "changed"}


def report_lines(text, title):
    """Line number -> reasons, of the findings that name the readers of
    `title`."""
    found = {}
    for line in text.split("\n"):
        m = re.match(r"[^:]*:(\d+): ([^:]*): (.*)", line)
        if m and WHO[title] in [w.strip() for w in m.group(2).split(",")]:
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
        # The counts line, wrapped at 80 columns on stderr.
        check(r.stderr.decode().replace("\n  ", " ").startswith("korvel: " + report.split("\n")[0]),
              "stderr starts with the report's counts: %r" % r.stderr[:120])
        refused = report_lines(report, "Records ADIF readers will refuse")
        altered = report_lines(report, "Records some ADIF readers alter")
        read = tcadif_read(modules, script, os.path.join(d, "sprint.ADI"))
        check(not read["header"]["ok"] and "ADIF_VER" in read["header"]["reason"],
              "tcadif refuses the classic header (adif_ver 1.6): %r" % read["header"])
        check(len(read["records"]) == len(lines), "one record per accepted line")
        compare_verdicts("classic", read, lines, refused)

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
        check(lost <= set(refused) | set(altered),
              "PyQSO alters records the report does not name: %r" % sorted(lost - set(refused) - set(altered)))
        check(set(altered) <= lost, "records the report calls altered that PyQSO reads whole: %r"
              % sorted(set(altered) - lost))

        # --check writes nothing, and exits 3 as a linter does when a reader
        # would refuse a record.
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
        refused3 = report_lines(report3, "Records ADIF readers will refuse")
        changed3 = report_lines(report3, "Values the ADIF 3 form wrote otherwise")
        read3 = tcadif_read(modules, script, os.path.join(d, "sprint3.ADI"))
        check(read3["header"]["ok"], "tcadif takes the ADIF 3 header: %r" % read3["header"])
        lines = record_lines(log, TODAY_BANDS)
        compare_verdicts("adif3", read3, lines, refused3)
        check(len(refused3) < len(refused), "the ADIF 3 form leaves fewer refused records")
        check(any("written as \"RTTY\"" in r for rs in changed3.values() for r in rs),
              "the report says RTT was written as RTTY")

        written3 = written_records(adi3)
        pyqso3 = adif.ADIF().parse_adi(adi3.decode("ascii"))
        well_formed = [i for i, n in enumerate(lines) if n not in refused3]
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
        refused_cqz = report_lines(open(os.path.join(d, "cqz.txt")).read(),
                                   "Records ADIF readers will refuse")
        read_cqz = tcadif_read(modules, script, os.path.join(d, "cqz.ADI"))
        compare_verdicts("cqz column", read_cqz, record_lines(example, TODAY_BANDS), refused_cqz,
                         calls_with_space=False)
        check(len(refused_cqz) > 100, "exchanges that are no CQ zone: %d" % len(refused_cqz))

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
    put = put.decode("ascii", errors="replace")
    if name in ("CALL", "MODE", "SUBMODE", "BAND", "STATION_CALLSIGN", "OPERATOR", "MY_GRIDSQUARE"):
        return got.upper() == put.upper()
    return got == put


def compare_verdicts(form, read, lines, refused, calls_with_space=True):
    """The records the report says strict ADIF 3 readers refuse are those
    tcadif refuses. (A call with a space is LoTW's refusal alone: tcadif
    takes it as a string, and the report names LoTW only.)"""
    del calls_with_space
    by_tcadif = {n for n, rec in zip(lines, read["records"]) if not rec["ok"]}
    by_report = set(refused)
    check(by_tcadif == by_report,
          "%s: refused by tcadif %r, by the report %r" % (form, sorted(by_tcadif), sorted(by_report)))


def summary(read, lines):
    return ", ".join("line %d (%s)" % (n, rec["reason"])
                     for n, rec in zip(lines, read["records"]) if not rec["ok"])


if __name__ == "__main__":
    sys.exit(main())
