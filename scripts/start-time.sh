#!/usr/bin/env bash
# Measures how long the front end takes from its start to the first frame of the main
# menu, headless on the virtual clock, beside an empty pcx2obr run (a program start and
# end with nothing to do). The front end's input script presses Esc at once, which ends
# the intro at its first look at the keyboard; the script is then over, so the menu's
# first wait for input switches the machine off (exit code 3). Prints the fastest and
# the median wall time of RUNS runs (default 30) of each.
# Usage: scripts/start-time.sh [BUILD_DIR] (default: build, made as by scripts/run.sh
# when missing).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=${1:-${KORVANDA_BUILD:-build}}
case "$build" in /*) ;; *) build="$root/$build" ;; esac
runs=${RUNS:-30}
if [ ! -x "$build/bin/frontend" ] || [ ! -x "$build/bin/pcx2obr" ] || [ ! -f "$build/demo/texty.def" ]; then
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DKORVANDA_TESTS=OFF -DKORVANDA_BENCHMARKS=OFF >/dev/null
  cmake --build "$build" -j "${JOBS:-6}" --target frontend pcx2obr demo >/dev/null
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -r "$build/demo" "$work/demo"
mkdir "$work/empty"
printf 'key Esc\n' >"$work/menu.pcinput"

# Runs the command `runs` times in the given folder; prints the fastest and the median
# wall time in milliseconds.
time_runs() {
  local folder=$1
  shift
  local i start end
  local -a ms=()
  for ((i = 0; i < runs; ++i)); do
    start=$EPOCHREALTIME
    (cd "$folder" && "$@" >/dev/null 2>&1) || true
    end=$EPOCHREALTIME
    ms+=("$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f", (b - a) * 1000 }')")
  done
  printf '%s\n' "${ms[@]}" | sort -n | awk '{ v[NR] = $1 } END { printf "fastest %.1f ms, median %.1f ms\n", v[1], v[int((NR + 1) / 2)] }'
}

menu=$(time_runs "$work/demo" env PC_INPUT="$work/menu.pcinput" PC_CLOCK=virtual PC_DISPLAY=headless \
  PC_AUDIO=0 PC_TEXT=none "$build/bin/frontend")
tool=$(time_runs "$work/empty" env PC_DISPLAY=headless PC_AUDIO=0 PC_TEXT=none "$build/bin/pcx2obr")
echo "headless, $runs runs each:"
echo "  start to first main menu frame: $menu"
echo "  empty pcx2obr run:              $tool"
