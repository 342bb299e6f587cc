#!/usr/bin/env bash
# Every form against its own floor, peak RSS, RSS per distinct call, --check's
# linearity and the 290-QSO example, in one run; see bench/forms_bench.py.
#
#   bench/run_forms.sh           the full run: the 2,000,000-line log, 5 rounds,
#                                10^6 and 10^7 distinct calls, --check at 10^7 lines
#   bench/run_forms.sh --quick   200,000 lines, 3 rounds, 10^5 and 10^6 calls
#
# KORVEL_BUILD_DIR picks the build directory (default build/), KORVEL_BENCH_DIR
# where the files go (default /dev/shm; they stay there under
# korvel_forms_bench/ between runs), KORVEL_BENCH_ROUNDS the rounds,
# KORVEL_BASELINE the program the example is timed against.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${KORVEL_BUILD_DIR:-$root/build}"
dir="${KORVEL_BENCH_DIR:-/dev/shm}"
[ -x /usr/bin/time ] || { echo "bench: /usr/bin/time is needed (apt-get install time)" >&2; exit 2; }
if [ "${1:-}" = --quick ]; then
  exec python3 "$root/bench/forms_bench.py" "$build" "$root" "$dir" 200000 "${KORVEL_BENCH_ROUNDS:-3}" 100000 1000000
fi
exec python3 "$root/bench/forms_bench.py" "$build" "$root" "$dir" 2000000 "${KORVEL_BENCH_ROUNDS:-5}" 1000000 10000000 10000000
