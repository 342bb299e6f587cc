#!/usr/bin/env python3
"""Runs end-to-end tests by name: run.py --korvel BIN --probe BIN --source DIR
[--build DIR] module.test_name ... (CTest runs one name per test). Without
names, runs all.
Exit status 0 when every test passed, 77 when the tests were skipped (the
machine lacks what they need), 1 when one failed."""

import argparse
import importlib
import os
import sys
import time
import traceback

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.dont_write_bytecode = True  # nothing written into the source tree


# The exit status when every test run was skipped (CTest's SKIP_RETURN_CODE).
SKIPPED = 77


class Context:
    def __init__(self, args):
        self.korvel = os.path.abspath(args.korvel)
        self.probe = os.path.abspath(args.probe)
        self.source = os.path.abspath(args.source)
        self.data = os.path.join(self.source, "tests", "data")
        self.examples = os.path.join(self.source, "examples")
        self.build = os.path.abspath(args.build) if args.build else None


def all_tests():
    names = []
    for f in sorted(os.listdir(HERE)):
        if f.startswith("test_") and f.endswith(".py"):
            mod = importlib.import_module(f[:-3])
            names += ["%s.%s" % (f[:-3], n) for n in dir(mod) if n.startswith("test_")]
    return names


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--korvel", required=True)
    ap.add_argument("--probe", required=True)
    ap.add_argument("--source", required=True)
    ap.add_argument("--build", help="the build directory, for the install test")
    ap.add_argument("tests", nargs="*")
    args = ap.parse_args()
    ctx = Context(args)
    from harness import E2ESkip
    failed = passed = skipped = 0
    for name in args.tests or all_tests():
        module, func = name.rsplit(".", 1)
        start = time.monotonic()
        try:
            getattr(importlib.import_module(module), func)(ctx)
        except E2ESkip as e:
            skipped += 1
            print("SKIP %s: %s" % (name, e))
        except Exception:
            failed += 1
            traceback.print_exc()
            print("FAIL %s (%.1fs)" % (name, time.monotonic() - start))
        else:
            passed += 1
            print("PASS %s (%.1fs)" % (name, time.monotonic() - start))
        sys.stdout.flush()
    if failed:
        return 1
    return SKIPPED if skipped and not passed else 0


if __name__ == "__main__":
    sys.exit(main())
