#!/usr/bin/env bash
# Builds everything with the sanitizers and warnings as errors, with gcc and then with
# clang, and runs every test on the gcc build and all but the slowest on the clang one.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
build=${KORVANDA_TEST_BUILD:-build-test}
clang_build=${KORVANDA_TEST_CLANG_BUILD:-$build-clang}
jobs=$(nproc)
options=(-DCMAKE_BUILD_TYPE=Debug -DKORVANDA_SANITIZE=ON -DKORVANDA_MEMORY_GUARD=ON -DKORVANDA_WERROR=ON
         -DCMAKE_EXPORT_COMPILE_COMMANDS=ON)
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$PWD/scripts/lsan.supp:print_suppressions=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

cmake -S . -B "$build" "${options[@]}" >/dev/null
cmake --build "$build" -j "$jobs"
ctest --test-dir "$build" --output-on-failure -j "$jobs" --timeout 600

# The same tree with clang. The web page, the install and the soak tests ask nothing
# of the compiler that the gcc run did not, and take the most time: left out here.
cmake -S . -B "$clang_build" -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ "${options[@]}" >/dev/null
cmake --build "$clang_build" -j "$jobs"
ctest --test-dir "$clang_build" --output-on-failure -j "$jobs" --timeout 600 -E '^web_page$|^Install\.|Soak\.'
