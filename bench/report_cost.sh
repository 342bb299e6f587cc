#!/usr/bin/env bash
# What gathering the conversion report costs: the engine's driver converts a
# generated log without and with the report, in interleaved rounds beside
# the floor of moving the same bytes (cat IN > /dev/null; cat a ready file of
# the output's size > OUT). Prints the median, min and max of the per-round
# ratios (report / plain in wall and in CPU time, and each against the floor)
# and the peak RSS of both. Fails when the median wall-time cost of the
# report exceeds 3 %.
#
#   bench/report_cost.sh [LINES] [ROUNDS]      (default 2000000 lines, 11 rounds)
#
# KORVEL_BUILD_DIR picks another build directory, KORVEL_BENCH_DIR a
# directory for the files (kept between runs; a temporary one otherwise),
# KORVEL_BENCH_ARGS the driver's arguments: --pipeline by default (the way a
# run without a terminal converts a large log, as bench/run_bench.sh times
# it), --loop for the single thread of a run on a terminal; --adif3.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
lines="${1:-2000000}"
rounds="${2:-11}"
build="${KORVEL_BUILD_DIR:-$root/build}"
driver="$build/bench/korvel_engine_bench"
extra=(${KORVEL_BENCH_ARGS:---pipeline})
[ -x "$driver" ] || { echo "$driver is not built" >&2; exit 2; }
if [ -n "${KORVEL_BENCH_DIR:-}" ]; then
  work="$KORVEL_BENCH_DIR"
  mkdir -p "$work"
else
  work="$(mktemp -d /tmp/korvel_report_bench.XXXXXX)"
  trap 'rm -rf "$work"' EXIT
fi
log="$work/bench.DAT"
if [ ! -f "$log" ] || [ "$(cat "$work/bench.lines" 2>/dev/null)" != "$lines" ]; then
  python3 "$root/scripts/gen_log.py" "$lines" >"$log"
  echo "$lines" >"$work/bench.lines"
fi

# Warm the cache; the ready file for the floor has the output's size.
"$driver" "${extra[@]}" "$log" "$work/out.adi" >/dev/null
head -c "$(stat -c %s "$work/out.adi")" /dev/zero >"$work/ready.adi"

# Wall time of each run, and the CPU time the driver reports of itself (less
# disturbed by other work on a shared machine).
now() { date +%s%N; }
cpu() { sed -n 's/^cpu: \([0-9.]*\) s$/\1/p' "$work/driver.out"; }
plain=() report=() floor=() plain_cpu=() report_cpu=()
for _ in $(seq "$rounds"); do
  t0=$(now); "$driver" "${extra[@]}" "$log" "$work/out.adi" >"$work/driver.out"; t1=$(now)
  plain+=($((t1 - t0))); plain_cpu+=("$(cpu)")
  t0=$(now); "$driver" --report "${extra[@]}" "$log" "$work/out.adi" >"$work/driver.out" 2>/dev/null; t1=$(now)
  report+=($((t1 - t0))); report_cpu+=("$(cpu)")
  t0=$(now); cat "$log" >/dev/null; cat "$work/ready.adi" >"$work/floor.out"; t1=$(now)
  floor+=($((t1 - t0)))
done
rss() { /usr/bin/time -f %M "$driver" "$@" "${extra[@]}" "$log" "$work/out.adi" 2>&1 >/dev/null | tail -1; }
rss_plain="$(rss)"
rss_report="$(rss --report)"

python3 - "${plain[*]}" "${report[*]}" "${floor[*]}" "$rss_plain" "$rss_report" "$lines" "${plain_cpu[*]}" "${report_cpu[*]}" <<'PY'
import statistics, sys
plain, report, floor = ([int(v) for v in a.split()] for a in sys.argv[1:4])
rss_plain, rss_report, lines = int(sys.argv[4]), int(sys.argv[5]), sys.argv[6]
plain_cpu, report_cpu = ([float(v) for v in a.split()] for a in sys.argv[7:9])
def line(name, ratios):
    print("%-22s median %.4f  min %.4f  max %.4f" % (name, statistics.median(ratios), min(ratios), max(ratios)))
cost = [r / p for p, r in zip(plain, report)]
print("log: %s lines, %d rounds" % (lines, len(plain)))
print("plain conversion:      median %.3f s" % (statistics.median(plain) / 1e9))
print("with the report:       median %.3f s" % (statistics.median(report) / 1e9))
line("report / plain", cost)
cpu_cost = [r / p for p, r in zip(plain_cpu, report_cpu)]
line("report / plain, CPU", cpu_cost)
line("plain / floor", [p / f for p, f in zip(plain, floor)])
line("report / floor", [r / f for r, f in zip(report, floor)])
print("peak RSS: plain %.1f MiB, with the report %.1f MiB" % (rss_plain / 1024, rss_report / 1024))
ok = statistics.median(cost) < 1.03
print("result: %s (report cost under 3 %% of the wall time)" % ("PASS" if ok else "FAIL"))
sys.exit(0 if ok else 1)
PY
