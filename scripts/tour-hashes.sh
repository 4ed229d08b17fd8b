#!/usr/bin/env bash
# Plays the tour with the programs of a build and writes the hashes of its outputs
# (every screenshot, dac.wav, fm.wav, text.txt) to tests/tour.sha256, which the tour
# test holds the outputs to. Run it when a change is meant to alter the tour, and say
# why in the commit.
# Usage: scripts/tour-hashes.sh [BUILD]   (default: build-test)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-build-test}
case "$build" in /*) ;; *) build="$root/$build" ;; esac
cmake --build "$build" --target frontend demo -j "${JOBS:-5}" >/dev/null
out=$(mktemp -d "${TMPDIR:-/tmp}/korvanda-tour-hashes.XXXXXX")
trap 'rm -rf "$out"' EXIT
bash "$root/scripts/tour.sh" "$build/demo" "$build/bin" "$out/tour" >/dev/null
(cd "$out/tour" && sha256sum -- *.bmp *.wav *.txt) >"$root/tests/tour.sha256"
git -C "$root" diff --stat -- tests/tour.sha256
