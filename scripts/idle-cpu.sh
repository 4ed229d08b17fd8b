#!/usr/bin/env bash
# Measures the share of one core the front end takes while it sits idle in the main
# menu on the real clock: once in a window (under Xvfb when there is no display) and
# once headless. Usage: scripts/idle-cpu.sh [BUILD_DIR] (default: build, made as by
# scripts/run.sh when missing). IDLE_SECONDS sets the measured window (default 5).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=${1:-${KORVANDA_BUILD:-build}}
case "$build" in /*) ;; *) build="$root/$build" ;; esac
seconds=${IDLE_SECONDS:-5}
settle=3
if [ ! -x "$build/bin/frontend" ] || [ ! -f "$build/demo/texty.def" ]; then
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DKORVANDA_TESTS=OFF -DKORVANDA_BENCHMARKS=OFF >/dev/null
  cmake --build "$build" -j "${JOBS:-6}" --target frontend demo >/dev/null
fi
work=$(mktemp -d)
xvfb_pid=
cleanup() {
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
cp -r "$build/demo" "$work/demo"
# Esc skips the intro; then the main menu waits for input until the script's last
# line (a line after the wait, so the wait counts).
ticks=$(( (settle + seconds + 3) * 182 / 10 ))
printf 'key Esc\nwait %d\njoybuttons 0\n' "$ticks" >"$work/idle.pcinput"
# Time on a core in nanoseconds, of every thread of the process: the scheduler's own
# count (the ticks of /proc/PID/stat only sample it, and charge a program that wakes
# with the timer too much).
cpu_ns() { cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{ n += $1 } END { printf "%d\n", n }'; }

# Prints the share of a core taken by the front end started with the given variables.
measure() {
  (cd "$work/demo" && exec env PC_INPUT="$work/idle.pcinput" PC_CLOCK=real PC_AUDIO=0 PC_TEXT=none "$@" \
    "$build/bin/frontend" >/dev/null 2>&1) &
  local pid=$!
  sleep "$settle"
  local before after
  before=$(cpu_ns "$pid")
  sleep "$seconds"
  after=$(cpu_ns "$pid")
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  awk -v d=$((after - before)) -v s="$seconds" 'BEGIN { printf "%.2f %%\n", 100 * d / (1e9 * s) }'
}

display=${DISPLAY:-}
if [ -z "$display" ]; then
  display=:$((100 + RANDOM % 800))
  Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb_pid=$!
  sleep 1
fi
window=$(measure DISPLAY="$display" PC_DISPLAY=window)
headless=$(measure PC_DISPLAY=headless)
echo "idle main menu, real clock, share of a core over $seconds s:"
echo "  window   ($([ -n "$xvfb_pid" ] && echo "Xvfb $display" || echo "$display")): $window"
echo "  headless: $headless"
