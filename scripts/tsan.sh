#!/usr/bin/env bash
# Builds the engine's tests with ThreadSanitizer into build-tsan/ and runs
# those of the threaded pipeline; a data race fails them. Then the program
# itself under the fault tests that send it signals while its threads run:
# a race reported in the child ends it with TSan's status, which fails them.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir="${KORVEL_TSAN_BUILD_DIR:-build-tsan}"

generator=()
command -v ninja >/dev/null 2>&1 && generator=(-G Ninja)
[ -f "$build_dir/CMakeCache.txt" ] && generator=()
cmake -S . -B "$build_dir" "${generator[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_FLAGS=-fsanitize=thread -DCMAKE_EXE_LINKER_FLAGS=-fsanitize=thread \
  -DKORVEL_BENCH=OFF -DKORVEL_WERROR=ON >/dev/null
jobs="${KORVEL_JOBS:-$(nproc)}"
cmake --build "$build_dir" -j "$jobs" --target korvel_engine_tests korvel korvel_tests
export TSAN_OPTIONS="${TSAN_OPTIONS:-halt_on_error=1}"
"$build_dir/tests/korvel_engine_tests" --gtest_filter='Pipeline*:SignalsStay*' --gtest_brief=1
"$build_dir/tests/korvel_tests" --gtest_brief=1 \
  --gtest_filter='FaultTable.OnlyTheMainThreadHandlesSignals:FaultTable.ASignal*:FaultTable.EveryWaitForInputAnswersSignals:FaultSignal.*'
