#!/usr/bin/env bash
# Measures the conversion against its floor (reading the log with cat and
# writing a file of the output's size with cat) in interleaved rounds, for
# the single-threaded loop and the pipeline, on a tmpfs and on disk, with
# peak RSS; see bench/floor_ratio.py. Fails when a target is missed.
#
#   bench/run_bench.sh [LINES]        (default 2000000)
#
# KORVEL_BUILD_DIR picks the build directory (default build/),
# KORVEL_BENCH_ROUNDS the number of rounds (default 11), KORVEL_BENCH_DIRS
# the directories to measure in (default "/dev/shm build/bench-disk"); the
# generated files stay there under korvel_bench/ between runs.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
lines="${1:-2000000}"
build="${KORVEL_BUILD_DIR:-$root/build}"
rounds="${KORVEL_BENCH_ROUNDS:-11}"
read -r -a dirs <<<"${KORVEL_BENCH_DIRS:-/dev/shm $build/bench-disk}"
mkdir -p "${dirs[@]}"
[ -x /usr/bin/time ] || { echo "bench: /usr/bin/time is needed (apt-get install time)" >&2; exit 2; }
exec python3 "$root/bench/floor_ratio.py" "$build" "$root" "$lines" "$rounds" "${dirs[@]}"
