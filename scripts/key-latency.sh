#!/usr/bin/env bash
# Measures key to screen in a window on the real clock: the front end sits in the main
# menu (under Xvfb when there is no display) and scripts/key_latency.cpp sends Down and
# Up through XTest, timing each until the window shows the change. Needs g++ and the
# X11, XDamage and XTest headers (libx11-dev, libxdamage-dev, libxtst-dev) and xdotool.
# Usage: scripts/key-latency.sh [BUILD_DIR] (default: build, made as by scripts/run.sh
# when missing). PRESSES sets how many presses are timed (default 20).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=${1:-${KORVANDA_BUILD:-build}}
case "$build" in /*) ;; *) build="$root/$build" ;; esac
if [ ! -x "$build/bin/frontend" ] || [ ! -f "$build/demo/texty.def" ]; then
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DKORVANDA_TESTS=OFF -DKORVANDA_BENCHMARKS=OFF >/dev/null
  cmake --build "$build" -j "${JOBS:-6}" --target frontend demo >/dev/null
fi
work=$(mktemp -d)
xvfb_pid=
frontend_pid=
cleanup() {
  if [ -n "$frontend_pid" ]; then kill "$frontend_pid" 2>/dev/null || true; fi
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
g++ -std=c++20 -O2 scripts/key_latency.cpp -lX11 -lXdamage -lXtst -o "$work/key_latency"
cp -r "$build/demo" "$work/demo"
if [ -z "${DISPLAY:-}" ]; then
  export DISPLAY=:$((100 + RANDOM % 800))
  Xvfb "$DISPLAY" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb_pid=$!
  sleep 1
fi
(cd "$work/demo" && exec env PC_CLOCK=real PC_AUDIO=0 PC_TEXT=none PC_DISPLAY=window \
  "$build/bin/frontend" >/dev/null 2>&1) &
frontend_pid=$!
# Esc skips the intro.
xdotool search --sync --name '^KORVANDA$' windowfocus --sync key Escape
sleep 2
"$work/key_latency" KORVANDA "${PRESSES:-20}" Down Up
