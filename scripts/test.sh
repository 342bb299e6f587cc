#!/usr/bin/env bash
# Builds KORVEL and passes the whole test suite: unit and screen tests,
# end-to-end runs of the real binary in tmux, the sanitizer build of the
# suite, the pipeline under ThreadSanitizer and brief fuzzing.
set -euo pipefail
cd "$(dirname "$0")/.."
export KORVEL_WITH_TESTS=1
jobs="$(nproc)"

scripts/build.sh
ctest --test-dir build --output-on-failure -j "$jobs"
# The program alone builds without the test and benchmark libraries.
alone="$(mktemp -d)"
trap 'rm -rf "$alone"' EXIT
cmake -S . -B "$alone" -DCMAKE_BUILD_TYPE=Release -DKORVEL_TESTS=OFF -DKORVEL_BENCH=OFF \
  -DKORVEL_WERROR=ON >/dev/null
cmake --build "$alone" -j "$jobs" --target korvel >/dev/null
"$alone/korvel" --version >/dev/null
# The same suite under AddressSanitizer and UndefinedBehaviorSanitizer.
scripts/sanitize.sh
# The pipeline's tests under ThreadSanitizer.
scripts/tsan.sh
# Every fuzz target briefly, from the committed corpora.
scripts/fuzz.sh "${KORVEL_FUZZ_SECONDS:-8}"
