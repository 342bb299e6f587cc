#!/usr/bin/env bash
# Builds KORVEL into build/ (Release), installing what is missing with
# apt-get when run as root, or saying what to install otherwise.
set -euo pipefail
cd "$(dirname "$0")/.."

need=()
have_cmd() { command -v "$1" >/dev/null 2>&1; }
have_pkg() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"; }

have_cmd cmake || need+=(cmake)
have_cmd g++ || need+=(g++)
have_cmd ninja || need+=(ninja-build)
have_pkg libncurses-dev || [ -e /usr/include/ncursesw/curses.h ] || need+=(libncurses-dev)
if [ "${KORVEL_WITH_TESTS:-0}" = 1 ]; then
  have_pkg libgtest-dev || [ -e /usr/include/gtest/gtest.h ] || need+=(libgtest-dev)
  have_pkg libbenchmark-dev || [ -e /usr/include/benchmark/benchmark.h ] || need+=(libbenchmark-dev)
  have_cmd tmux || need+=(tmux)
  have_cmd python3 || need+=(python3)
  have_cmd clang++ || need+=(clang)
  # The fuzz targets: clang's libFuzzer runtime is a package of its own.
  have_pkg libclang-rt-dev || need+=(libclang-rt-dev)
  # The package and completion tests; cpack's dependency scan runs file.
  have_cmd dpkg-shlibdeps || need+=(dpkg-dev)
  have_cmd file || need+=(file)
  have_cmd groff || need+=(groff-base)
  [ -f /usr/share/bash-completion/bash_completion ] || need+=(bash-completion)
  have_cmd lintian || need+=(lintian)
  have_cmd strace || need+=(strace)  # how often a directory is read
  # The real ADIF readers and signers the output is checked with (the npm
  # package tcadif goes into the build tree, fetched by its test).
  have_pkg pyqso || need+=(pyqso)
  have_cmd node || need+=(nodejs)
  have_cmd npm || need+=(npm)
  have_cmd tqsl || need+=(trustedqsl)
fi

if [ ${#need[@]} -gt 0 ]; then
  if [ "$(id -u)" = 0 ] && have_cmd apt-get; then
    echo "Installing: ${need[*]}" >&2
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq >/dev/null
    apt-get install -y -qq "${need[@]}" >/dev/null
  else
    echo "Please install these packages first (as root: apt-get install ${need[*]})" >&2
    exit 1
  fi
fi

generator=()
have_cmd ninja && generator=(-G Ninja)
build_dir="${KORVEL_BUILD_DIR:-build}"
# The program alone needs no test libraries; a build for the tests keeps them.
tests=OFF
if [ "${KORVEL_WITH_TESTS:-0}" = 1 ] || grep -q '^KORVEL_TESTS:BOOL=ON' "$build_dir/CMakeCache.txt" 2>/dev/null; then
  tests=ON
fi
# A user's build is the program alone: no tests, no benchmarks.
options=(-DCMAKE_BUILD_TYPE=Release -DKORVEL_TESTS="$tests" -DKORVEL_BENCH="$tests")
# Warnings are errors where the tests are built; a user's build only warns.
[ "$tests" = ON ] && options+=(-DKORVEL_WERROR=ON)
if [ -f "$build_dir/CMakeCache.txt" ]; then
  cmake -S . -B "$build_dir" "${options[@]}" >/dev/null
else
  cmake -S . -B "$build_dir" "${generator[@]}" "${options[@]}" >/dev/null
fi
cmake --build "$build_dir" -j "$(nproc)"
