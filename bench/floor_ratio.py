#!/usr/bin/env python3
"""floor_ratio.py BUILD_DIR SOURCE_DIR LINES ROUNDS DIR...

Times the conversion of a generated realistic log (RTTY, damaged lines:
scripts/gen_log.py --realistic) against its floor, in interleaved rounds,
in each DIR (a tmpfs and a disk, say):

  floor     cat LOG > /dev/null; cat READY > OUT   (READY: a file of the output's size)
  loop      the single-threaded loop, as a run with a terminal converts,
            gathering the report (bench/korvel_engine_bench --loop --report)
  pipeline  korvel BASE without a terminal: the threaded pipeline, the report
            on stderr
  pipe      cat LOG | korvel -o - - > OUT: the pipeline reading a pipe, held to
            korvel -o - - < LOG > OUT (stdin), timed in the same rounds

Every round runs the three, in an order that rotates from round to round,
each through the same `sh -c`, the output removed before. A round's ratio is
its conversion time over its floor time; the figures are the min, median and
max of those ratios, so a machine busy with other work slows both sides of a
ratio alike. Peak RSS comes from /usr/bin/time -f %M, for the log, for a
log of one 100 MB line and for one of 3,000,000 five-byte lines (each a
record). Exits 1 when a target is missed.
"""
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

TARGETS = {"loop": 1.6, "pipeline": 1.0}
PIPE_TARGET = 1.3  # cat LOG | korvel against korvel < LOG
RSS_LIMIT_KIB = 10 * 1024


def sh(cmd, cwd):
    subprocess.run(["sh", "-c", cmd], cwd=cwd, check=True, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL)


def timed(cmd, cwd):
    t0 = time.perf_counter()
    sh(cmd, cwd)
    return time.perf_counter() - t0


def peak_rss_kib(cmd, cwd):
    with tempfile.NamedTemporaryFile("r") as t:
        subprocess.run(["/usr/bin/time", "-o", t.name, "-f", "%M", "sh", "-c", cmd], cwd=cwd,
                       check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        return int(t.read().strip().splitlines()[-1])


def main():
    build, source, lines, rounds = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4])
    dirs = sys.argv[5:]
    korvel = os.path.join(build, "korvel")
    driver = os.path.join(build, "bench", "korvel_engine_bench")
    for exe in (korvel, driver):
        if not os.access(exe, os.X_OK):
            sys.exit("not built: " + exe)
    commands = {
        "floor": "cat bench.DAT > /dev/null; cat ready.bin > bench.ADI",
        "loop": "exec '%s' --loop --report bench.DAT bench.ADI" % driver,
        "pipeline": "exec '%s' bench" % korvel,
        "stdin": "exec '%s' -q -o - - < bench.DAT > bench.ADI" % korvel,
        "pipe": "cat bench.DAT | '%s' -q -o - - > bench.ADI" % korvel,
    }
    print("cores: %d, load average before: %.2f %.2f %.2f" % ((os.cpu_count(),) + os.getloadavg()))
    ok = True
    for d in dirs:
        work = os.path.join(d, "korvel_bench")
        os.makedirs(work, exist_ok=True)
        log = os.path.join(work, "bench.DAT")
        stamp = os.path.join(work, "bench.lines")
        fresh = os.path.exists(log) and os.path.exists(stamp) and open(stamp).read() == "realistic %d" % lines
        if not fresh:
            with open(log, "wb") as f:
                subprocess.run([sys.executable, os.path.join(source, "scripts", "gen_log.py"),
                                "--realistic", str(lines)], stdout=f, check=True)
            open(stamp, "w").write("realistic %d" % lines)
        # One untimed run of each warms the page cache; both must give the
        # same bytes, and the ready file has the output's size.
        out = os.path.join(work, "bench.ADI")
        sh(commands["loop"], work)
        os.replace(out, os.path.join(work, "loop.ADI"))
        sh(commands["pipeline"], work)
        same = subprocess.run(["cmp", "-s", out, os.path.join(work, "loop.ADI")]).returncode == 0
        shutil.copyfile(out, os.path.join(work, "ready.bin"))
        os.remove(os.path.join(work, "loop.ADI"))
        in_size, out_size = os.path.getsize(log), os.path.getsize(out)

        times = {k: [] for k in commands}
        order = list(commands)
        for r in range(rounds):
            for k in order[r % len(order):] + order[:r % len(order)]:
                if os.path.exists(out):
                    os.remove(out)
                times[k].append(timed(commands[k], work))
        os.remove(out)
        rss = {k: peak_rss_kib(commands[k], work) for k in ("loop", "pipeline")}
        os.remove(out)

        # One line of 100 MB: memory only.
        huge = os.path.join(work, "huge")
        os.makedirs(huge, exist_ok=True)
        hlog = os.path.join(huge, "bench.DAT")
        if not os.path.exists(hlog):
            with open(hlog, "wb") as f:
                f.write(b" 20CW  05-Jan-03 12:34   42  Q1ABC          599  599 ")
                block = b"x" * (1 << 20)
                for _ in range(100):
                    f.write(block)
                f.write(b"\r\n")
        rss_huge = {k: peak_rss_kib(commands[k], huge) for k in ("loop", "pipeline")}
        os.remove(os.path.join(huge, "bench.ADI"))

        # Lines of five bytes, each a record: 30 times as many bytes out as in.
        short = os.path.join(work, "short")
        os.makedirs(short, exist_ok=True)
        slog = os.path.join(short, "bench.DAT")
        if not os.path.exists(slog):
            with open(slog, "wb") as f:
                f.write(b" 20\r\n" * 3000000)
        rss_short = {k: peak_rss_kib(commands[k], short) for k in ("loop", "pipeline")}
        os.remove(os.path.join(short, "bench.ADI"))

        print()
        print("%s: %d lines, %.1f MB in, %.1f MB out, %d rounds; loop and pipeline bytes %s"
              % (d, lines, in_size / 1e6, out_size / 1e6, rounds, "identical" if same else "DIFFER"))
        ok = ok and same
        print("  %-9s %8s %8s %8s   %s" % ("", "min", "median", "max", "(ratio to the floor of the same round)"))
        for k in ("loop", "pipeline"):
            ratios = [t / f for t, f in zip(times[k], times["floor"])]
            med = statistics.median(ratios)
            hit = med <= TARGETS[k]
            ok = ok and hit
            print("  %-9s %8.2f %8.2f %8.2f   target <= %.1f: %s"
                  % (k, min(ratios), med, max(ratios), TARGETS[k], "met" if hit else "MISSED"))
        pipe = [p / s for p, s in zip(times["pipe"], times["stdin"])]
        med = statistics.median(pipe)
        hit = med <= PIPE_TARGET
        ok = ok and hit
        print("  %-9s %8.2f %8.2f %8.2f   (cat LOG | korvel over korvel < LOG) target <= %.1f: %s"
              % ("pipe", min(pipe), med, max(pipe), PIPE_TARGET, "met" if hit else "MISSED"))
        print("  %-9s %8.3f %8.3f %8.3f   seconds, for the record" % (
            "floor", min(times["floor"]), statistics.median(times["floor"]), max(times["floor"])))
        for k in ("loop", "pipeline"):
            hit = max(rss[k], rss_huge[k], rss_short[k]) < RSS_LIMIT_KIB
            ok = ok and hit
            print("  peak RSS %-9s %5.1f MiB (one 100 MB line: %.1f, 3M lines of 5 bytes: %.1f)"
                  "   target < 10: %s" % (k, rss[k] / 1024, rss_huge[k] / 1024, rss_short[k] / 1024,
                                          "met" if hit else "MISSED"))
    print()
    print("load average after: %.2f %.2f %.2f" % os.getloadavg())
    print("result: %s" % ("PASS" if ok else "FAIL"))
    sys.exit(0 if ok else 1)


if __name__ == "__main__":
    main()
