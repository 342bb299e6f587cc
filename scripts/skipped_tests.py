#!/usr/bin/env python3
"""Lists the tests CTest skipped, each with the reason it gave, from the
JUnit files of one or more CTest runs, and ends with a summary line.

  skipped_tests.py [--out FILE] LABEL=JUNIT.xml...

A run whose file is missing (it never got that far) is named as such. A
skip is found by CTest's own verdict: an exit status of 77
(SKIP_RETURN_CODE) or GoogleTest's "[  SKIPPED ]" line; the reason is what
the test printed for it.
"""
import argparse
import os
import re
import sys
import xml.etree.ElementTree as ET

# How each kind of test says why it skipped, most specific first.
REASONS = [
    # GTEST_SKIP() << "why": "file:line: Skipped", the message, "[  SKIPPED ]".
    re.compile(r"^[^\n]*: Skipped\n(.*?)\n?\[  SKIPPED \]", re.M | re.S),
    # tests/e2e/run.py: "SKIP module.test: why".
    re.compile(r"^SKIP \S+: (.*)$", re.M),
    # The readers' test: "SKIPPED: why".
    re.compile(r"^SKIPPED: (.*)$", re.M),
]


def reason(output, message):
    for pattern in REASONS:
        m = pattern.search(output)
        if m:
            text = " ".join(m.group(1).split())
            return text or "(skipped without a reason)"
    # CTest's own reason, when the test never ran (a missing file, a
    # disabled test).
    if message and message not in ("SKIP_RETURN_CODE=77", "SKIP_REGULAR_EXPRESSION_MATCHED"):
        return message
    lines = [l.strip() for l in output.splitlines() if l.strip()]
    return lines[-1] if lines else "(skipped without a reason)"


def skipped(path):
    """(total, [(name, reason)]) of one JUnit file."""
    root = ET.parse(path).getroot()
    cases = root.iter("testcase")
    total, found = 0, []
    for case in cases:
        total += 1
        mark = case.find("skipped")
        if mark is None and case.get("status") not in ("notrun", "disabled"):
            continue
        out = case.findtext("system-out") or ""
        found.append((case.get("name"), reason(out, mark.get("message", "") if mark is not None else "")))
    return total, found


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--out")
    ap.add_argument("runs", nargs="+", metavar="LABEL=JUNIT")
    a = ap.parse_args()
    lines, summary = [], []
    for run in a.runs:
        label, _, path = run.partition("=")
        if not os.path.isfile(path):
            summary.append("%s did not run" % label)
            continue
        total, found = skipped(path)
        for name, why in found:
            lines.append("  %s: %s: %s" % (label, name, why))
        summary.append("%d of %d in %s" % (len(found), total, label))
    text = "Skipped tests and their reasons:\n" if lines else ""
    text += "".join(l + "\n" for l in lines)
    text += "skipped: %s\n" % ", ".join(summary)
    sys.stdout.write(text)
    if a.out:
        with open(a.out, "w") as f:
            f.write(text)
    return 0


if __name__ == "__main__":
    sys.exit(main())
