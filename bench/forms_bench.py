#!/usr/bin/env python3
"""forms_bench.py BUILD_DIR SOURCE_DIR DIR LINES ROUNDS [SCALE...]

Every form of the program against its own floor, in one interleaved run, on
a realistic log of LINES lines (scripts/gen_log.py --realistic) in DIR (a
tmpfs, say):

  plain      korvel BASE, standard output not a terminal: the pipeline
  plain-pty  korvel BASE on a pseudo-terminal of 80x25: the loop, the report
  adif3, adif3-pty, cabrillo, cabrillo-pty     the same with --adif3 and with
             --cabrillo -c CQ-WW-CW --exchange-sent=14 --station-callsign=Q1XYZ
  report     korvel -q --report=FILE BASE
  check      korvel --check BASE > FILE

Each form has a floor of its own, timed in the same round:
`cat LOG > /dev/null; cat READY > OUT`, READY a ready file of the size of
what that form writes (its files and its standard output). The physical
limit (bench/korvel_io_limit: one thread reading the log in 1 MiB blocks
while another writes the plain output's size) is timed in each round too.
Rounds run every command in an order that rotates; a figure is the median,
min and max of the per-round ratios. Then: peak RSS of every form
(/usr/bin/time -f %M), RSS per distinct call for --report and --check (logs
of SCALE[0] and SCALE[1] QSOs, every call distinct: bench/dupe_flood.py
distinct), --check's time per line at 10x fewer lines than LINES, LINES and,
with a third SCALE, SCALE[2] lines, and the 290-QSO example against
the program KORVEL_BASELINE names (when it is set), whole process, paired; and
160,000 calls crafted to crowd the dupe finder's hash of before against as
many random ones (bench/dupe_flood.py), paired.
Prints PASS or FAIL against the targets; exits 0 either way unless a
form's bytes could not be made.
"""
import fcntl
import os
import pty
import shlex
import statistics
import struct
import subprocess
import sys
import tempfile
import termios
import time

CAB = "--cabrillo -c CQ-WW-CW --exchange-sent=14 --station-callsign=Q1XYZ"
# name: (arguments, files written, stdout kept as a file, on a terminal)
FORMS = {
    "plain": ("bench", ["bench.ADI"], False, False),
    "plain-pty": ("bench", ["bench.ADI"], False, True),
    "adif3": ("--adif3 bench", ["bench.ADI"], False, False),
    "adif3-pty": ("--adif3 bench", ["bench.ADI"], False, True),
    "cabrillo": (CAB + " bench", ["bench.LOG"], False, False),
    "cabrillo-pty": (CAB + " bench", ["bench.LOG"], False, True),
    "report": ("-q --report=bench.rep bench", ["bench.ADI", "bench.rep"], False, False),
    "check": ("--check bench", [], True, False),
}
# Ratio to the form's floor; plain also to the physical limit.
TARGETS = {"plain": 1.0, "plain-pty": 1.5, "adif3": 1.2, "adif3-pty": 1.8, "cabrillo": 1.3,
           "cabrillo-pty": 2.0, "report": 1.5, "check": 2.0}
LIMIT_TARGET = 1.15
RSS_LIMIT_MIB = 10.0
PER_CALL_LIMIT = 24.0


def run_pty(argv, cwd):
    """Runs argv on a new pseudo-terminal of 80x25, reading all it draws."""
    pid, fd = pty.fork()
    if pid == 0:
        try:
            fcntl.ioctl(0, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
            os.chdir(cwd)
            os.environ["TERM"] = "xterm"
            os.execv(argv[0], argv)
        finally:
            os._exit(127)
    while True:
        try:
            if not os.read(fd, 1 << 16):
                break
        except OSError:
            break
    os.close(fd)
    _, status = os.waitpid(pid, 0)
    return os.waitstatus_to_exitcode(status)


class Bench:
    def __init__(self, build, work):
        self.korvel = os.path.join(build, "korvel")
        self.limit = os.path.join(build, "bench", "korvel_io_limit")
        self.work = work
        for exe in (self.korvel, self.limit):
            if not os.access(exe, os.X_OK):
                sys.exit("not built: " + exe)

    def form_cmd(self, name):
        args, _, keep_out, tty = FORMS[name]
        base = "exec %s %s" % (shlex.quote(self.korvel), args)
        if tty:
            return [self.korvel] + shlex.split(args)
        return base + (" > check.out" if keep_out else " > /dev/null") + " 2> /dev/null"

    def clean(self, name):
        for f in FORMS[name][1] + (["check.out"] if FORMS[name][2] else []):
            p = os.path.join(self.work, f)
            if os.path.exists(p):
                os.remove(p)

    def run(self, cmd):
        """Wall seconds of one command: a shell line, or argv for a terminal."""
        t0 = time.perf_counter()
        if isinstance(cmd, list):
            code = run_pty(cmd, self.work)
        else:
            code = subprocess.run(["sh", "-c", cmd], cwd=self.work).returncode
        t = time.perf_counter() - t0
        if code not in (0, 3):
            sys.exit("failed (%d): %s" % (code, cmd))
        return t

    def rss_kib(self, cmd):
        with tempfile.NamedTemporaryFile("r", dir=self.work) as t:
            if isinstance(cmd, list):
                run_pty(["/usr/bin/time", "-o", t.name, "-f", "%M"] + cmd, self.work)
            else:
                subprocess.run(["/usr/bin/time", "-o", t.name, "-f", "%M", "sh", "-c", cmd],
                               cwd=self.work)
            return int(t.read().split()[-1])

    def out_size(self, name):
        files = FORMS[name][1] + (["check.out"] if FORMS[name][2] else [])
        return sum(os.path.getsize(os.path.join(self.work, f)) for f in files)


def summary(values):
    return min(values), statistics.median(values), max(values)


def gen(source, path, args):
    if os.path.exists(path) and os.path.exists(path + ".made") and open(path + ".made").read() == args:
        return
    with open(path, "wb") as f:
        subprocess.run([sys.executable] + args.split(), cwd=source, stdout=f, check=True)
    open(path + ".made", "w").write(args)


def main():
    build, source, d, lines, rounds = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4]), int(sys.argv[5])
    scale = [int(v) for v in sys.argv[6:]]
    work = os.path.join(d, "korvel_forms_bench")
    os.makedirs(work, exist_ok=True)
    b = Bench(build, work)
    log = os.path.join(work, "bench.DAT")
    gen(source, log, "scripts/gen_log.py --realistic %d" % lines)
    in_size = os.path.getsize(log)
    print("cores: %d, load average before: %.2f %.2f %.2f" % ((os.cpu_count(),) + os.getloadavg()))
    print("%s: %d lines, %.1f MB" % (work, lines, in_size / 1e6))

    # One untimed run of each form: its output's size makes its ready file.
    floors, sizes = {}, {}
    for name in FORMS:
        b.clean(name)
        b.run(b.form_cmd(name))
        sizes[name] = b.out_size(name)
        ready = os.path.join(work, "ready.%s" % name)
        if not os.path.exists(ready) or os.path.getsize(ready) != sizes[name]:
            with open(ready, "wb") as f:
                f.truncate(0)
                left = sizes[name]
                block = b"x" * (1 << 20)
                while left:
                    f.write(block[:min(left, len(block))])
                    left -= min(left, len(block))
        floors[name] = "cat bench.DAT > /dev/null; cat ready.%s > floor.out" % name
    commands = {}
    for name in FORMS:
        commands[name] = name
        commands["floor:" + name] = name
    commands["limit"] = None
    order = list(commands)
    times = {k: [] for k in commands}
    limit_cmd = "exec %s bench.DAT floor.out %d" % (shlex.quote(b.limit), sizes["plain"])
    for r in range(rounds):
        for k in order[r % len(order):] + order[:r % len(order)]:
            if k == "limit":
                times[k].append(b.run(limit_cmd))
            elif k.startswith("floor:"):
                times[k].append(b.run(floors[k[6:]]))
            else:
                b.clean(k)
                times[k].append(b.run(b.form_cmd(k)))
    ok = True
    print("\n%d rounds; ratio of each form to its own floor in the same round (min / median / max):" % rounds)
    print("  %-13s %9s %7s %7s %7s  %8s  %s" % ("form", "out MB", "min", "median", "max", "seconds", "target"))
    for name in FORMS:
        ratios = [t / f for t, f in zip(times[name], times["floor:" + name])]
        lo, med, hi = summary(ratios)
        hit = med <= TARGETS[name]
        ok &= hit
        print("  %-13s %9.1f %7.2f %7.2f %7.2f  %8.3f  <= %.1f %s" % (
            name, sizes[name] / 1e6, lo, med, hi, statistics.median(times[name]), TARGETS[name],
            "met" if hit else "MISSED"))
    lo, med, hi = summary([t / l for t, l in zip(times["plain"], times["limit"])])
    hit = med <= LIMIT_TARGET
    ok &= hit
    print("  %-13s %9s %7.2f %7.2f %7.2f  %8.3f  <= %.2f %s   (plain over the physical limit)" % (
        "plain/limit", "", lo, med, hi, statistics.median(times["limit"]), LIMIT_TARGET,
        "met" if hit else "MISSED"))
    print("  floor seconds (median): " + ", ".join(
        "%s %.3f" % (n, statistics.median(times["floor:" + n])) for n in FORMS))

    print("\npeak RSS (MiB), /usr/bin/time -f %M:")
    for name in FORMS:
        b.clean(name)
        rss = b.rss_kib(b.form_cmd(name)) / 1024
        hit = rss <= RSS_LIMIT_MIB
        ok &= hit
        print("  %-13s %6.1f   <= %.0f %s" % (name, rss, RSS_LIMIT_MIB, "met" if hit else "MISSED"))

    if len(scale) >= 2:
        print("\nRSS per distinct call (every QSO a call of its own), bytes:")
        sw = os.path.join(work, "calls")
        os.makedirs(sw, exist_ok=True)
        cb = Bench(build, sw)
        rss = {}
        for n in scale[:2]:
            gen(source, os.path.join(sw, "bench.DAT"), "bench/dupe_flood.py distinct %d" % n)
            for name in ("plain", "report", "check"):
                cb.clean(name)
                rss[name, n] = cb.rss_kib(cb.form_cmd(name)) * 1024
        lo, hi = scale[0], scale[1]
        for name in ("plain", "report", "check"):
            per = (rss[name, hi] - rss[name, lo]) / (hi - lo)
            target = name != "plain"
            if target:
                ok &= per <= PER_CALL_LIMIT
            print("  %-8s %6.1f   (%.1f MiB at %d, %.1f MiB at %d)%s" % (
                name, per, rss[name, lo] / 2**20, lo, rss[name, hi] / 2**20, hi,
                ("   <= %.0f %s" % (PER_CALL_LIMIT, "met" if per <= PER_CALL_LIMIT else "MISSED"))
                if target else ""))

    print("\n--check, time per line (median of 3), realistic logs:")
    sizes_lines = [lines // 10, lines] + scale[2:3]
    per_line = []
    lw = os.path.join(work, "lines")
    os.makedirs(lw, exist_ok=True)
    lb = Bench(build, lw)
    for n in sizes_lines:
        gen(source, os.path.join(lw, "bench.DAT"), "scripts/gen_log.py --realistic %d" % n)
        t = statistics.median([lb.run(lb.form_cmd("check")) for _ in range(3)])
        per_line.append(t / n)
        print("  %9d lines  %.3f s  %.1f ns a line" % (n, t, t / n * 1e9))
    for (n0, p0), (n1, p1) in zip(zip(sizes_lines, per_line), zip(sizes_lines[1:], per_line[1:])):
        print("  per line, %d / %d lines: %.2f" % (n1, n0, p1 / p0))
    os.remove(os.path.join(lw, "check.out"))

    print("\n160,000 calls crafted to share slots under the unkeyed hash of before, over as"
          " many random ones (bench/dupe_flood.py), 9 pairs:")
    fw = os.path.join(work, "flood")
    os.makedirs(fw, exist_ok=True)
    for kind in ("crafted", "random"):
        gen(source, os.path.join(fw, kind + ".DAT"), "bench/dupe_flood.py %s 160000" % kind)
    for name, args in (("check", "--check"), ("report", "--report=flood.rep"), ("cabrillo", CAB)):
        ratios = []
        for _ in range(9):
            t = {}
            for kind in ("crafted", "random"):
                t0 = time.perf_counter()
                subprocess.run(["sh", "-c", "exec %s -q %s %s > /dev/null 2>&1" % (
                    shlex.quote(b.korvel), args, kind)], cwd=fw)
                t[kind] = time.perf_counter() - t0
            ratios.append(t["crafted"] / t["random"])
        lo, med, hi = summary(ratios)
        ok &= med <= 2.0
        print("  %-8s %.2f / %.2f / %.2f   <= 2 %s" % (name, lo, med, hi,
                                                      "met" if med <= 2.0 else "MISSED"))

    baseline = os.environ.get("KORVEL_BASELINE", "")
    if baseline and os.access(baseline, os.X_OK):
        ew = os.path.join(work, "example")
        os.makedirs(ew, exist_ok=True)
        with open(os.path.join(source, "examples", "contest.DAT"), "rb") as s, \
                open(os.path.join(ew, "contest.DAT"), "wb") as t:
            t.write(s.read())
        eb = Bench(build, ew)
        pairs = []
        for _ in range(41):
            a = eb.run("exec %s contest > /dev/null 2>&1" % shlex.quote(b.korvel))
            z = eb.run("exec %s contest > /dev/null 2>&1" % shlex.quote(baseline))
            pairs.append(a / z)
        lo, med, hi = summary(pairs)
        print("\nthe 290-QSO example, this build over %s, 41 pairs: %.3f / %.3f / %.3f" % (
            baseline, lo, med, hi))
    print("\nload average after: %.2f %.2f %.2f" % os.getloadavg())
    print("result: %s" % ("PASS" if ok else "FAIL"))


if __name__ == "__main__":
    main()
