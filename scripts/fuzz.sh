#!/usr/bin/env bash
# Builds the libFuzzer targets (clang++, ASan + UBSan) into build-fuzz/ and
# runs each for a while, starting from the committed corpora in fuzz/corpus/
# and from what earlier runs found (build-fuzz/corpus/). Stops with status 1
# at the first target that crashes or breaks an invariant; the input is left
# in build-fuzz/artifacts/<target>/.
#
#   scripts/fuzz.sh [SECONDS] [TARGET...]   SECONDS per target (default 10)
#   FUZZ_WORKERS=N                          N processes per target (default 1)
set -euo pipefail
cd "$(dirname "$0")/.."

seconds="${1:-10}"
[ $# -gt 0 ] && shift
build_dir="${KORVEL_FUZZ_BUILD_DIR:-build-fuzz}"
workers="${FUZZ_WORKERS:-1}"

# clang++ and its libFuzzer runtime (a package of its own, only recommended
# by clang); installed when missing and run as root, as scripts/build.sh does.
fuzzer_runtime() {
  command -v clang++ >/dev/null 2>&1 &&
    [ -n "$(find "$(clang++ -print-resource-dir)/lib" -name 'libclang_rt.fuzzer-*.a' 2>/dev/null | head -1)" ]
}
if ! fuzzer_runtime; then
  if [ "$(id -u)" = 0 ] && command -v apt-get >/dev/null 2>&1; then
    echo "Installing: clang libclang-rt-dev" >&2
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq >/dev/null
    apt-get install -y -qq clang libclang-rt-dev >/dev/null
  fi
  if ! fuzzer_runtime; then
    echo "fuzz: clang++ with libFuzzer is needed (apt-get install clang libclang-rt-dev)" >&2
    exit 1
  fi
fi

generator=()
command -v ninja >/dev/null 2>&1 && generator=(-G Ninja)
if [ ! -f "$build_dir/CMakeCache.txt" ]; then
  cmake -S . -B "$build_dir" "${generator[@]}" -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORVEL_FUZZ=ON -DKORVEL_TESTS=OFF -DKORVEL_BENCH=OFF -DKORVEL_WERROR=ON \
    >/dev/null
fi
cmake --build "$build_dir" -j "$(nproc)" --target korvel_fuzz_all

if [ $# -gt 0 ]; then
  targets=("$@")
else
  mapfile -t targets < "$build_dir/fuzz/targets.txt"
fi

# Leaks are errors too; a conversion allocates its big buffers afresh for
# every input, so the quarantine is kept small to keep memory flat.
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:quarantine_size_mb=16:abort_on_error=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"

status=0
passed=0
for t in "${targets[@]}"; do
  # Absolute paths: a target may work in a scratch directory of its own.
  root="$(cd "$build_dir" && pwd)"
  bin="$root/fuzz/${t}_fuzz"
  corpus="$root/corpus/$t"
  artifacts="$root/artifacts/$t"
  log="$root/fuzz-$t.log"
  mkdir -p "$corpus" "$artifacts"
  starts=()
  [ -d "fuzz/corpus/$t" ] && starts=("$PWD/fuzz/corpus/$t")
  extra=()
  [ "$workers" -gt 1 ] && extra=(-fork="$workers" -ignore_crashes=0)
  set +e
  "$bin" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$artifacts/" "${extra[@]}" "$corpus" "${starts[@]}" >"$log" 2>&1
  rc=$?
  set -e
  # Forked workers print no final stats: their last status line tells.
  runs="$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' | tail -1 || true)"
  last="$(grep -E '^#[0-9]+' "$log" | tail -1 || true)"
  cov="$(sed -n 's/.* cov: \([0-9]*\).*/\1/p' <<<"$last")"
  ft="$(sed -n 's/.* ft: \([0-9]*\).*/\1/p' <<<"$last")"
  if [ -z "$runs" ]; then
    runs="$(sed -n 's/^#\([0-9]*\).*/\1/p' <<<"$last")"
  fi
  if [ "$rc" -ne 0 ]; then
    echo "fuzz $t: FAILED after ${runs:-?} runs (see $log, input in $artifacts/)" >&2
    grep -E 'invariant broken|ERROR: |SUMMARY' "$log" | head -5 >&2 || true
    status=1
    break
  fi
  echo "fuzz $t: ${runs:-?} runs in ${seconds}s, cov ${cov:-?}, features ${ft:-?}, corpus $(ls "$corpus" | wc -l), no crash"
  passed=$((passed + 1))
done
echo "fuzz: $passed passed, $(( ${#targets[@]} - passed )) failed"
exit "$status"
