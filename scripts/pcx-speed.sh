#!/usr/bin/env bash
# Times pcx2obr on 50 pictures of 640 x 400 against ImageMagick's
# `mogrify -format gray -depth 8` on the same files (both turn each picture into its
# rows of 8-bit values), and prints both and how many times faster pcx2obr is. The
# pictures are 256-colour RLE PCX files made by ImageMagick: smooth and noisy ones.
# Usage: scripts/pcx-speed.sh [BUILD_DIR] (default: build, made as by scripts/run.sh
# when missing). RUNS sets how many runs of each are timed (default 5; the fastest counts).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=${1:-${KORVANDA_BUILD:-build}}
case "$build" in /*) ;; *) build="$root/$build" ;; esac
runs=${RUNS:-5}
for tool in convert mogrify; do
  command -v "$tool" >/dev/null || { echo "pcx-speed: $tool (ImageMagick) is needed" >&2; exit 1; }
done
if [ ! -x "$build/bin/pcx2obr" ]; then
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DKORVANDA_TESTS=OFF -DKORVANDA_BENCHMARKS=OFF >/dev/null
  cmake --build "$build" -j "${JOBS:-6}" --target pcx2obr >/dev/null
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/pictures"
# Colourful sources only: ImageMagick writes grey pictures with three planes, which
# pcx2obr rightly refuses.
sources=("plasma:fractal" "gradient:navy-orange" "plasma:red-blue" "radial-gradient:yellow-purple" "plasma:green-yellow")
for i in "${!sources[@]}"; do
  convert -size 640x400 -seed "$((i + 1))" "${sources[$i]}" -colors 256 -type Palette PCX:"$work/pictures/p$i.pcx"
done
for n in $(seq -w 0 49); do
  cp "$work/pictures/p$((10#$n % ${#sources[@]})).pcx" "$work/pictures/pic$n.pcx"
done
rm "$work/pictures"/p?.pcx

# Prints the fastest wall time in milliseconds of `runs` runs of the command in a fresh
# copy of the pictures.
fastest() {
  local best='' i start end ms
  for ((i = 0; i < runs; ++i)); do
    rm -rf "$work/run"
    cp -r "$work/pictures" "$work/run"
    start=$EPOCHREALTIME
    (cd "$work/run" && "$@" >/dev/null 2>&1)
    end=$EPOCHREALTIME
    ms=$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.1f", (b - a) * 1000 }')
    if [ -z "$best" ] || awk -v m="$ms" -v b="$best" 'BEGIN { exit !(m < b) }'; then best=$ms; fi
  done
  echo "$best"
}

ours=$(fastest env PC_DISPLAY=headless PC_AUDIO=0 PC_TEXT=none "$build/bin/pcx2obr")
converted=$(find "$work/run" -iname '*.obr' | wc -l)
[ "$converted" -eq 50 ] || { echo "pcx-speed: pcx2obr wrote $converted OBR files, not 50" >&2; exit 1; }
theirs=$(fastest sh -c 'mogrify -format gray -depth 8 *.pcx')
echo "50 pictures of 640 x 400, fastest of $runs runs:"
echo "  pcx2obr:                         $ours ms"
echo "  mogrify -format gray -depth 8:   $theirs ms"
awk -v a="$ours" -v b="$theirs" 'BEGIN { printf "  pcx2obr is %.1f x faster\n", b / a }'
