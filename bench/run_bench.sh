#!/usr/bin/env bash
# Times the conversion of a generated log against the floor of moving the same
# bytes: reading the input (cat > /dev/null) plus writing a file of the
# output's size (head -c SIZE /dev/zero). Prints both, their ratio and the
# conversion's peak RSS. Fails when the ratio exceeds 2.0 or the RSS 20 MiB.
#
#   bench/run_bench.sh [LINES]        (default 2000000)
#
# Uses build/korvel (command-line run, "korvel BASE") when it exists, else the
# engine's driver build/bench/korvel_convert_bench. KORVEL_BUILD_DIR picks
# another build directory, KORVEL_BENCH_DIR a directory for the files
# (kept there between runs; a temporary one otherwise), KORVEL_BENCH_RUNS the
# number of timed runs of each (the best counts).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
lines="${1:-2000000}"
build="${KORVEL_BUILD_DIR:-$root/build}"
runs="${KORVEL_BENCH_RUNS:-3}"
if [ -n "${KORVEL_BENCH_DIR:-}" ]; then
  work="$KORVEL_BENCH_DIR"
  mkdir -p "$work"
else
  work="$(mktemp -d /tmp/korvel_bench.XXXXXX)"
  trap 'rm -rf "$work"' EXIT
fi

if [ -x "$build/korvel" ]; then
  tool="korvel"
  run_conversion() { (cd "$work" && "$build/korvel" bench >/dev/null </dev/null); }
elif [ -x "$build/bench/korvel_convert_bench" ]; then
  tool="korvel_convert_bench"
  run_conversion() { "$build/bench/korvel_convert_bench" "$work/bench.DAT" "$work/bench.ADI" >/dev/null; }
else
  echo "neither $build/korvel nor $build/bench/korvel_convert_bench is built" >&2
  exit 2
fi

log="$work/bench.DAT"
if [ ! -f "$log" ] || [ "$(cat "$work/bench.lines" 2>/dev/null)" != "$lines" ]; then
  echo "generating $lines lines ..."
  python3 "$root/scripts/gen_log.py" "$lines" >"$log"
  echo "$lines" >"$work/bench.lines"
fi

now() { date +%s.%N; }
elapsed() { python3 -c "import sys; print('%.3f' % (float(sys.argv[2]) - float(sys.argv[1])))" "$1" "$2"; }
best() { python3 -c "import sys; print(min(float(a) for a in sys.argv[1:]))" "$@"; }

# One untimed run warms the page cache and tells the output's size.
rm -f "$work/bench.ADI"
run_conversion
out_size="$(stat -c %s "$work/bench.ADI")"
in_size="$(stat -c %s "$log")"

conv_times=()
floor_times=()
for _ in $(seq "$runs"); do
  rm -f "$work/bench.ADI" "$work/floor.out"
  t0="$(now)"; run_conversion; t1="$(now)"
  conv_times+=("$(elapsed "$t0" "$t1")")
  rm -f "$work/bench.ADI" "$work/floor.out"
  t0="$(now)"; cat "$log" >/dev/null; head -c "$out_size" /dev/zero >"$work/floor.out"; t1="$(now)"
  floor_times+=("$(elapsed "$t0" "$t1")")
done
rm -f "$work/floor.out"
conv="$(best "${conv_times[@]}")"
floor="$(best "${floor_times[@]}")"

# Peak resident memory of one more conversion, in KiB.
rm -f "$work/bench.ADI"
if [ -x /usr/bin/time ]; then
  rss_kib="$( { /usr/bin/time -f '%M' bash -c "$(declare -f run_conversion); build='$build'; work='$work'; run_conversion" >/dev/null; } 2>&1 | tail -1)"
else
  rss_kib="$(python3 - "$build" "$work" "$tool" <<'PY'
import resource, subprocess, sys
build, work, tool = sys.argv[1:]
if tool == "korvel":
    subprocess.run([build + "/korvel", "bench"], cwd=work, stdout=subprocess.DEVNULL, check=True)
else:
    subprocess.run([build + "/bench/korvel_convert_bench", work + "/bench.DAT", work + "/bench.ADI"],
                   stdout=subprocess.DEVNULL, check=True)
print(resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss)
PY
)"
fi

python3 - "$tool" "$lines" "$in_size" "$out_size" "$conv" "$floor" "$rss_kib" "${conv_times[*]}" "${floor_times[*]}" <<'PY'
import sys
tool, lines, in_size, out_size, conv, floor, rss, conv_all, floor_all = sys.argv[1:]
conv, floor, rss = float(conv), float(floor), int(rss)
ratio = conv / floor
print("tool:        %s" % tool)
print("log:         %s lines, %.1f MB in, %.1f MB out" % (lines, int(in_size) / 1e6, int(out_size) / 1e6))
print("conversion:  %.3f s   (runs: %s)" % (conv, conv_all))
print("floor:       %.3f s   (runs: %s; cat input + write output size)" % (floor, floor_all))
print("ratio:       %.2f     (limit 2.00)" % ratio)
print("peak RSS:    %.1f MiB (limit 20)" % (rss / 1024))
ok = ratio <= 2.0 and rss < 20 * 1024
print("result:      %s" % ("PASS" if ok else "FAIL"))
sys.exit(0 if ok else 1)
PY
