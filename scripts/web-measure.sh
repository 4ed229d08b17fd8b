#!/usr/bin/env bash
# Measures the web page in headless Chromium (tests/web/measure.cjs): its idle CPU in the
# main menu with the music off and on, beside the native window's (scripts/idle-cpu.sh),
# key-to-frame and audio latency, bytes downloaded compressed, time to the first frame
# and to the main menu. Usage: scripts/web-measure.sh [NATIVE_BUILD_DIR] (default:
# build, made as by scripts/idle-cpu.sh); builds build-web/site. IDLE_SECONDS sets the
# measured window (default 5).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=${1:-${KORVANDA_BUILD:-build}}
case "$build" in /*) ;; *) build="$root/$build" ;; esac
bash scripts/idle-cpu.sh "$build"
KORVANDA_NATIVE_BUILD=$build bash scripts/web.sh >/dev/null
modules=$root/build-web/webtest
if [ ! -d "$modules/node_modules" ]; then
  mkdir -p "$modules"
  cp tests/web/package.json tests/web/package-lock.json "$modules/"
  (cd "$modules" && npm ci --no-audit --no-fund --silent)
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
NODE_PATH=$modules/node_modules node tests/web/measure.cjs "$root/build-web/site" "$build/bin/frontend" \
  "$build/demo" "$root/scripts/tour.pcinput" "$work"
