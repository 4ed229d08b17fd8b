#!/usr/bin/env bash
# The lint of a change: clang-format on the lines changed since BASE, clang-tidy
# (.clang-tidy: bugprone, performance, cognitive complexity above 40) on those lines,
# and shellcheck on every shell script. Fails when any of them finds something.
# Usage: scripts/lint.sh [BASE]   (default: where the branch left main; HEAD without main)
# clang-tidy reads the compile database of the test build (KORVANDA_LINT_BUILD, by
# default build-test-clang or build-test), configured here when there is none.
set -euo pipefail
cd "$(dirname "$0")/.."
base=${1:-$(git merge-base HEAD main 2>/dev/null || git merge-base HEAD origin/main 2>/dev/null || echo HEAD)}
status=0

mapfile -t changed < <(git diff --name-only --diff-filter=d "$base" -- '*.cpp' '*.h')
if [ ${#changed[@]} -gt 0 ]; then
  format=$(git clang-format --quiet --diff "$base" -- "${changed[@]}" || true)
  if [ -n "$format" ] && ! grep -qx 'no modified files to format\|clang-format did not modify any files' <<<"$format"; then
    echo "clang-format would change these lines (git clang-format $base formats them):"
    echo "$format"
    status=1
  fi

  build=${KORVANDA_LINT_BUILD:-}
  if [ -z "$build" ]; then
    build="build-test"
    [ -f build-test-clang/compile_commands.json ] && build="build-test-clang"
  fi
  if [ ! -f "$build/compile_commands.json" ]; then
    cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Debug -DCMAKE_EXPORT_COMPILE_COMMANDS=ON >/dev/null
  fi
  # The browser hosts are compiled only by Emscripten, whose headers the test build lacks.
  mapfile -t tidied < <(printf '%s\n' "${changed[@]}" | grep -v '^platform/host/web/' || true)
  if [ ${#tidied[@]} -eq 0 ] || ! git diff -U0 "$base" -- "${tidied[@]}" |
    clang-tidy-diff -p1 -path "$build" -quiet -j "$(nproc)" 2>/dev/null | grep -E '(warning|error):' ; then
    :
  else
    echo "clang-tidy found the above in the changed lines"
    status=1
  fi
fi

mapfile -t shells < <(git ls-files 'scripts/*.sh' 'tests/*.sh' 'tests/**/*.sh' .ci/run)
shellcheck "${shells[@]}" || status=1
[ "$status" -eq 0 ] && echo "lint: clean since $(git rev-parse --short "$base")"
exit "$status"
