#!/usr/bin/env bash
# Times pcx2obr on 50 and on 500 pictures of 640 x 400 against ImageMagick's
# `mogrify -format gray -depth 8` on the same files (both turn each picture into its
# rows of 8-bit values), and prints both, the time per picture and how many times
# faster pcx2obr is. The pictures are 256-colour RLE PCX files made by ImageMagick:
# smooth and noisy ones. Usage: scripts/pcx-speed.sh [BUILD_DIR] (default: build, made
# as by scripts/run.sh when missing). RUNS sets how many runs of each are timed
# (default 3; the median counts), COUNTS the numbers of pictures (default "50 500").
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=${1:-${KORVANDA_BUILD:-build}}
case "$build" in /*) ;; *) build="$root/$build" ;; esac
runs=${RUNS:-3}
counts=${COUNTS:-50 500}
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
mkdir "$work/sources"
mv "$work/pictures"/p?.pcx "$work/sources/"

# Prints the median wall time in milliseconds of `runs` runs of the command in a fresh
# copy of the pictures.
median() {
  local i start end times=()
  for ((i = 0; i < runs; ++i)); do
    rm -rf "$work/run"
    cp -r "$work/pictures" "$work/run"
    start=$EPOCHREALTIME
    (cd "$work/run" && "$@" >/dev/null 2>&1)
    end=$EPOCHREALTIME
    times+=("$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.1f", (b - a) * 1000 }')")
  done
  printf '%s\n' "${times[@]}" | sort -n | awk '{ t[NR] = $1 } END { print t[int((NR + 1) / 2)] }'
}

echo "pictures of 640 x 400, median of $runs runs:"
printf '  %8s %12s %12s %14s %12s %9s\n' pictures "pcx2obr ms" "per picture" "mogrify ms" "per picture" faster
for count in $counts; do
  rm -f "$work/pictures"/*
  for ((n = 0; n < count; ++n)); do
    cp "$work/sources/p$((n % ${#sources[@]})).pcx" "$(printf '%s/pictures/pic%03d.pcx' "$work" "$n")"
  done
  ours=$(median env PC_DISPLAY=headless PC_AUDIO=0 PC_TEXT=none "$build/bin/pcx2obr")
  converted=$(find "$work/run" -iname '*.obr' | wc -l)
  [ "$converted" -eq "$count" ] || { echo "pcx-speed: pcx2obr wrote $converted OBR files, not $count" >&2; exit 1; }
  theirs=$(median sh -c 'mogrify -format gray -depth 8 *.pcx')
  awk -v n="$count" -v a="$ours" -v b="$theirs" \
    'BEGIN { printf "  %8d %12.1f %12.3f %14.1f %12.3f %8.1fx\n", n, a, a / n, b, b / n, b / a }'
done
