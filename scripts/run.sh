#!/usr/bin/env bash
# Builds the programs and the demo content and starts the front end in the demo
# folder: in a window where there is a display, otherwise on the scripted tour.
# `scripts/run.sh /s` without a display starts the setup program in this terminal.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
bash scripts/install-deps.sh
build=${KORVANDA_BUILD:-build}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORVANDA_SANITIZE=OFF -DKORVANDA_TESTS=OFF -DKORVANDA_BENCHMARKS=OFF >/dev/null
cmake --build "$build" -j "$(nproc)"
demo="$root/$build/demo"
if cmake --build "$build" --target help 2>/dev/null | grep -q '\bdemo\b'; then
  cmake --build "$build" --target demo
fi
mkdir -p "$demo"
frontend="$root/$build/bin/frontend"
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && [ -z "${PC_INPUT:-}" ]; then
  cd "$demo"
  exec "$frontend" "$@"
fi
if [ "${1:-}" = "/s" ] || [ "${1:-}" = "/S" ]; then
  cd "$demo"
  exec "$frontend" "$@"
fi

bash "$root/scripts/tour.sh" "$demo" "$root/$build/bin" "$root/$build/tour" "$@"
