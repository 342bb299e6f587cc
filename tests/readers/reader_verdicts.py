"""What each real reader does with each record of our output, as JSON.

  reader_verdicts.py --korvel BIN --cache DIR [--log LOG.DAT] [--out FILE]

converts the log (by default the damaged log of damaged_log.py) in the
default form and with --adif3 --station-callsign=Q1XYZ, and reads each
output with:
  - LoTW's upload signer (TrustedQSL's library, lotw.py), once as written
    and once with the Q block granted (each call's leading Q made K), so
    that its refusal of every Q call is counted apart from the rest;
  - tcadif (npm): ADIF.parse() on the whole file, and each record alone;
  - PyQSO (Debian): its import of the whole file, and each record alone
    after the header.
Each record is named by its input line. A verdict is "takes", "refuses"
(LoTW, tcadif) or "alters" (PyQSO: a field it keeps lost or changed, or the
record split), with the reader's reason; the file-level results say what
the reader's user gets from the whole file.
"""
import argparse
import atexit
import json
import os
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
from common import BANDS, TODAY_BANDS, record_lines

TAG = re.compile(rb"<([A-Za-z_0-9]+)(?::(\d+))?(?::[A-Za-z])?>")
# The fields PyQSO reads upper-cased and lower-cased.
PYQSO_UPPER = {"CALL", "MODE", "SUBMODE"}
PYQSO_LOWER = {"BAND"}
# tcadif's normalisers put these in capitals.
TCADIF_UPPER = {"CALL", "MODE", "BAND", "STATION_CALLSIGN", "OPERATOR", "MY_GRIDSQUARE"}




def written(adi):
    """Our records as written, by their declared lengths: for each, its
    fields (upper-case name -> bytes, in order), its byte range (from after
    the previous <eor> through its own) and the output line of its <eor>."""
    start = re.search(rb"<eoh>", adi, re.IGNORECASE).end()
    records, fields, i, begin = [], [], start, start
    while True:
        m = TAG.search(adi, i)
        if not m:
            break
        name = m.group(1).decode().upper()
        if name == "EOR":
            records.append({"fields": fields, "range": [begin, m.end()],
                            "out_line": adi.count(b"\n", 0, m.start()) + 1})
            fields, i, begin = [], m.end(), m.end()
            continue
        n = int(m.group(2) or 0)
        fields.append((name, adi[m.end():m.end() + n]))
        i = m.end() + n
    return records, adi[:start]


def text(b):
    return b.decode("utf-8", errors="replace")


def run_tqsl(signer, adi, records, d):
    path = os.path.join(d, "lotw.adi")
    with open(path, "wb") as f:
        f.write(adi)
    as_written = signer.check_file(path)
    with open(path, "wb") as f:
        f.write(lotw.grant_q_block(adi))
    granted = signer.check_file(path)
    out = []
    for r in records:
        ok, reason = as_written.get(r["out_line"], (None, "no verdict"))
        gok, greason = granted.get(r["out_line"], (None, "no verdict"))
        # Refused for its call of the Q block, which the granted pass takes.
        q_block = (ok is False and reason.startswith("Invalid amateur CALL (Q") and
                   gok is not None and not greason.startswith("Invalid amateur CALL"))
        v = {"verdict": "takes" if ok else "refuses", "reason": reason, "q_block": q_block}
        # What LoTW refuses besides the Q block: the verdict that matters.
        v["beyond_q_block"] = {"verdict": "takes" if gok else "refuses", "reason": greason}
        if ok is None:
            v["verdict"] = "no verdict"
        out.append(v)
    return out


def run_tcadif(modules, adi, records, d):
    path = os.path.join(d, "tcadif.adi")
    ranges = os.path.join(d, "ranges.json")
    with open(path, "wb") as f:
        f.write(adi)
    with open(ranges, "w") as f:
        json.dump([r["range"] for r in records], f)
    r = subprocess.run(["node", os.path.join(HERE, "tcadif_verdicts.js"), path, ranges],
                       env=dict(os.environ, NODE_PATH=modules), stdout=subprocess.PIPE,
                       stderr=subprocess.PIPE, check=True)
    read = json.loads(r.stdout)
    out = []
    for rec, got in zip(records, read["records"]):
        if not got["ok"]:
            out.append({"verdict": "refuses", "reason": got["reason"]})
            continue
        changed = {}
        for name, value in rec["fields"]:
            put = text(value)
            if not put:
                continue  # tcadif leaves out an empty field
            have = got["fields"].get(name)
            if name in TCADIF_UPPER and have is not None:
                have, put = have.upper(), put.upper()
            if have != put:
                changed[name] = [put, have]
        out.append({"verdict": "alters", "changed": changed} if changed else {"verdict": "takes"})
    # The first record the whole text's reading cuts otherwise than written.
    misread = None
    raw = read["streamed"].pop("raw")
    for i, rec in enumerate(records):
        got = raw[i] if i < len(raw) else None
        if got != {name: text(value) for name, value in rec["fields"]}:
            misread = i
            break
    files = {"parse": read["parse"], "streamed": read["streamed"], "version": read["version"],
             "first_misread": misread}
    return out, files


def pyqso_expected(fields):
    """name -> what PyQSO should give back for a record read whole: the
    fields it keeps, after its case change."""
    import pyqso.adif as adif
    want = {}
    for name, value in fields:
        if name not in adif.AVAILABLE_FIELD_NAMES_ORDERED:
            continue
        # Bytes that are no UTF-8 stay apart from the U+FFFD PyQSO reads them as.
        v = value.decode("utf-8", errors="surrogateescape")
        if name in PYQSO_UPPER:
            v = v.upper()
        if name in PYQSO_LOWER:
            v = v.lower()
        want[name] = v
    return want


PYQSO_HOME = tempfile.mkdtemp(prefix="korvel-pyqso-")
atexit.register(shutil.rmtree, PYQSO_HOME, True)


def pyqso_parse(body):
    """PyQSO's records from a text, or the exception it raises. Its reader
    looks for the user's preferences (~/.config/pyqso): none here, so that
    COMMENT is not merged into NOTES."""
    import pyqso.adif as adif
    home = os.environ.get("HOME")
    os.environ["HOME"] = PYQSO_HOME
    try:
        return adif.ADIF().parse_adi(body), None
    except Exception as e:  # its users see the import fail
        return None, "%s%s" % (type(e).__name__, (": %s" % e) if str(e) else "")
    finally:
        if home is None:
            del os.environ["HOME"]
        else:
            os.environ["HOME"] = home


def run_pyqso(adi, header, records):
    whole, error = pyqso_parse(text(adi))
    files = {"import": {"ok": error is None, "records": len(whole) if whole else 0,
                        "error": error}}
    out = []
    for r in records:
        got, error = pyqso_parse(text(header + adi[r["range"][0]:r["range"][1]]))
        if error:
            out.append({"verdict": "fails the file", "reason": error, "read": None})
            continue
        want = pyqso_expected(r["fields"])
        v = {"verdict": "takes"}
        if len(got) != 1:
            v = {"verdict": "alters", "reason": "read as %d records" % len(got)}
        else:
            lost = sorted(n for n, value in want.items() if value and got[0].get(n) is None)
            changed = {n: [want[n], got[0][n]] for n in want
                       if want[n] and got[0].get(n) is not None and got[0][n] != want[n]}
            gained = {n: v for n, v in got[0].items() if v and not want.get(n)}
            if lost or changed or gained:
                v = {"verdict": "alters"}
                if lost:
                    v["lost"] = lost
                if changed:
                    v["changed"] = changed
                if gained:
                    v["gained"] = gained
        v["read"] = got
        out.append(v)
    return out, files


def tcadif_modules(cache):
    modules = os.path.join(cache, "node_modules")
    if not os.path.isdir(os.path.join(modules, "tcadif")):
        os.makedirs(cache, exist_ok=True)
        subprocess.run(["npm", "install", "--no-audit", "--no-fund", "--prefix", cache, "tcadif@2"],
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=300)
    if not os.path.isdir(os.path.join(modules, "tcadif")):
        raise lotw.Unavailable("tcadif is missing and npm could not install it")
    return modules


def versions(signer, files):
    pyqso = subprocess.run(["dpkg-query", "-W", "-f", "${Version}", "pyqso"],
                           stdout=subprocess.PIPE, stderr=subprocess.DEVNULL).stdout.decode()
    return {"lotw": signer.version(), "tcadif": "tcadif " + files["version"],
            "pyqso": "pyqso " + (pyqso or "?")}


FORMS = {
    "default": [],
    "adif3": ["--adif3", "--station-callsign=Q1XYZ"],
}


def verdicts(korvel, cache, log, cases=None, signer=None, extra=()):
    """The whole JSON document for one log; `extra`: options for both forms."""
    signer = signer or lotw.Signer()
    modules = tcadif_modules(cache)
    lines = record_lines(log)
    case_of = dict(cases or [])
    d = tempfile.mkdtemp(prefix="korvel-verdicts-")
    doc = {"readers": None, "forms": {}}
    try:
        with open(os.path.join(d, "LOG.DAT"), "wb") as f:
            f.write(log)
        for form, args in FORMS.items():
            r = subprocess.run([korvel] + args + list(extra) + ["--report=report.txt", "-o", form,
                                                                 "LOG"], cwd=d,
                               env=dict(os.environ, SOURCE_DATE_EPOCH="1800000000"),
                               stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                               stderr=subprocess.PIPE, timeout=120)
            if r.returncode not in (0, 3):
                raise RuntimeError("korvel %s: status %d %r" % (form, r.returncode, r.stderr[-300:]))
            adi = open(os.path.join(d, form + ".ADI"), "rb").read()
            records, header = written(adi)
            lines = record_lines(log, TODAY_BANDS if "--adif3" in args else BANDS)
            if len(records) != len(lines):
                raise RuntimeError("%s: %d records for %d accepted lines" % (form, len(records),
                                                                           len(lines)))
            tq = run_tqsl(signer, adi, records, d)
            tc, tc_files = run_tcadif(modules, adi, records, d)
            py, py_files = run_pyqso(adi, header, records)
            first = tc_files.pop("first_misread")
            tc_files["first_misread_line"] = lines[first] if first is not None else None
            rows = []
            for n, rec, a, b, c in zip(lines, records, tq, tc, py):
                rows.append({"line": n, "case": case_of.get(n, ""), "lotw": a, "tcadif": b,
                             "pyqso": c, "written": {k: text(v) for k, v in rec["fields"]}})
            doc["forms"][form] = {"args": args, "files": {"tcadif": tc_files, "pyqso": py_files},
                                  "counts": counts(rows), "records": rows,
                                  "report": open(os.path.join(d, "report.txt"),
                                                 encoding="latin-1").read()}
            doc["readers"] = versions(signer, tc_files)
    finally:
        shutil.rmtree(d, ignore_errors=True)
    return doc


def counts(rows):
    c = {"records": len(rows)}
    c["lotw refuses"] = sum(r["lotw"]["verdict"] != "takes" for r in rows)
    c["lotw refuses, Q block apart"] = sum(r["lotw"]["beyond_q_block"]["verdict"] != "takes"
                                           for r in rows)
    c["lotw refuses for the Q block alone"] = sum(
        r["lotw"].get("q_block", False) and r["lotw"]["beyond_q_block"]["verdict"] == "takes"
        for r in rows)
    c["tcadif refuses"] = sum(r["tcadif"]["verdict"] == "refuses" for r in rows)
    c["tcadif alters"] = sum(r["tcadif"]["verdict"] == "alters" for r in rows)
    c["pyqso alters"] = sum(r["pyqso"]["verdict"] == "alters" for r in rows)
    c["pyqso fails the file"] = sum(r["pyqso"]["verdict"] == "fails the file" for r in rows)
    return c


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--korvel", required=True)
    ap.add_argument("--cache", required=True)
    ap.add_argument("--log")
    ap.add_argument("--out")
    a = ap.parse_args()
    a.korvel = os.path.abspath(a.korvel)
    if a.log:
        log, cases = open(a.log, "rb").read(), None
    else:
        log, cases = damaged_log.make()
    doc = verdicts(a.korvel, a.cache, log, cases)
    out = json.dumps(doc, indent=1, ensure_ascii=True)
    if a.out:
        with open(a.out, "w") as f:
            f.write(out)
    else:
        print(out)
    for form, f in doc["forms"].items():
        print("%s: %s" % (form, f["counts"]), file=sys.stderr)


if __name__ == "__main__":
    main()
