#!/usr/bin/env bash
# Builds KORVEL and passes the whole test suite: unit and screen tests,
# end-to-end runs of the real binary in tmux, the sanitizer build of the
# suite and brief fuzzing.
set -euo pipefail
cd "$(dirname "$0")/.."
export KORVEL_WITH_TESTS=1
jobs="$(nproc)"

scripts/build.sh
ctest --test-dir build --output-on-failure -j "$jobs"
# The same suite under AddressSanitizer and UndefinedBehaviorSanitizer.
scripts/sanitize.sh
# Every fuzz target briefly, from the committed corpora.
scripts/fuzz.sh "${KORVEL_FUZZ_SECONDS:-8}"
