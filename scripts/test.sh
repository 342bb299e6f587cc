#!/usr/bin/env bash
# Builds KORVEL and passes the whole test suite: unit and screen tests,
# end-to-end runs of the real binary in tmux, the sanitizer build of the
# suite, the pipeline under ThreadSanitizer and brief fuzzing. Ends with
# every test that skipped and why (also written to build/skipped.txt).
#
#   KORVEL_FRESH_CHECK=1   then runs scripts/fresh_check.sh (as CI does)
set -euo pipefail
cd "$(dirname "$0")/.."
export KORVEL_WITH_TESTS=1
jobs="$(nproc)"

# The JUnit files of both CTest runs tell which tests skipped; a file left
# by an earlier run must not be taken for this one's.
asan_dir="${KORVEL_ASAN_BUILD_DIR:-build-asan}"
junit="$PWD/build/ctest-junit.xml"
asan_junit="$(mkdir -p "$asan_dir" && cd "$asan_dir" && pwd)/ctest-junit.xml"
rm -f "$junit" "$asan_junit"
skips_listed=0
list_skips() {
  [ "$skips_listed" = 1 ] && return
  skips_listed=1
  mkdir -p build
  python3 scripts/skipped_tests.py --out build/skipped.txt build="$junit" "$asan_dir=$asan_junit" || true
}
alone=""
trap 'rm -rf "$alone"; list_skips' EXIT

scripts/build.sh
ctest --test-dir build --output-on-failure -j "$jobs" --output-junit "$junit" \
  --test-output-size-passed 65536
# The program alone builds without the test and benchmark libraries.
alone="$(mktemp -d)"
cmake -S . -B "$alone" -DCMAKE_BUILD_TYPE=Release -DKORVEL_TESTS=OFF -DKORVEL_BENCH=OFF \
  -DKORVEL_WERROR=ON >/dev/null
cmake --build "$alone" -j "$jobs" --target korvel >/dev/null
"$alone/korvel" --version >/dev/null
# The same suite under AddressSanitizer and UndefinedBehaviorSanitizer.
KORVEL_CTEST_JUNIT="$asan_junit" scripts/sanitize.sh
# The pipeline's tests under ThreadSanitizer.
scripts/tsan.sh
# Every fuzz target briefly, from the committed corpora.
scripts/fuzz.sh "${KORVEL_FUZZ_SECONDS:-8}"
list_skips
# The README's two commands on a fresh Debian root, from a clone.
if [ "${KORVEL_FRESH_CHECK:-0}" = 1 ]; then
  scripts/fresh_check.sh
fi
