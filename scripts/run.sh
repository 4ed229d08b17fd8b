#!/usr/bin/env bash
# Builds the programs and the demo content and starts the front end in the demo
# folder: in a window where there is a display, otherwise on the scripted tour.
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
cd "$demo"
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && [ -z "${PC_INPUT:-}" ]; then
  exec "$root/$build/bin/frontend" "$@"
fi
shots="$root/$build/tour"
rm -rf "$shots"
mkdir -p "$shots"
set +e
PC_INPUT="$root/scripts/tour.pcinput" PC_DISPLAY=headless PC_AUDIO=0 PC_TEXT=none \
  PC_DAC_WAV="$shots/dac.wav" PC_FM_WAV="$shots/fm.wav" PC_TEXT_DUMP="$shots/text.txt" \
  "$root/$build/bin/frontend" "$@"
code=$?
set -e
mv -f "$demo"/ss*.bmp "$shots"/ 2>/dev/null || true
echo "frontend ended with exit code $code; the tour saved:"
ls -1 "$shots"
