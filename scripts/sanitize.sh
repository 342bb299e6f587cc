#!/usr/bin/env bash
# Builds KORVEL and its tests with AddressSanitizer and UndefinedBehavior-
# Sanitizer into build-asan/ and runs the whole CTest suite there, the
# end-to-end terminal tests included. Any report of either sanitizer, a leak
# too, fails the test it happens in.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir="${KORVEL_ASAN_BUILD_DIR:-build-asan}"

generator=()
command -v ninja >/dev/null 2>&1 && generator=(-G Ninja)
[ -f "$build_dir/CMakeCache.txt" ] && generator=()
cmake -S . -B "$build_dir" "${generator[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DKORVEL_SANITIZE=ON -DKORVEL_PORTABLE_SCANS=ON -DKORVEL_BENCH=OFF -DKORVEL_WERROR=ON >/dev/null
jobs="${KORVEL_JOBS:-$(nproc)}"
cmake --build "$build_dir" -j "$jobs"

# Leaks count; what curses keeps for the life of the process is listed in
# the suppression file, not ignored wholesale.
supp="$PWD/tests/data/faults/lsan.supp"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1:check_initialization_order=1}"
export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$supp:print_suppressions=0}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
# KORVEL_CTEST_JUNIT=FILE keeps CTest's JUnit record (scripts/test.sh lists
# the skipped tests from it).
junit=()
[ -n "${KORVEL_CTEST_JUNIT:-}" ] && junit=(--output-junit "$KORVEL_CTEST_JUNIT" --test-output-size-passed 65536)
ctest --test-dir "$build_dir" --output-on-failure -j "$jobs" "${junit[@]}"
