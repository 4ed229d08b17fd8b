#!/usr/bin/env bash
# The web page's test: builds build-web/site/ (scripts/web.sh) with the demo content and
# glyphs of the native build given, installs puppeteer-core beside it and drives the
# page in Chromium (page_test.cjs) against that build's frontend. Exit code 77: skipped.
# Usage: tests/web/run.sh NATIVE_BUILD_DIR
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
native=$(cd "$1" && pwd)
KORVANDA_NATIVE_BUILD=$native bash "$root/scripts/web.sh"
modules=$root/build-web/webtest
mkdir -p "$modules"
if ! cmp -s "$here/package-lock.json" "$modules/package-lock.json" || [ ! -d "$modules/node_modules" ]; then
  cp "$here/package.json" "$here/package-lock.json" "$modules/"
  (cd "$modules" && npm ci --no-audit --no-fund --silent)
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
NODE_PATH=$modules/node_modules node "$here/page_test.cjs" "$root/build-web/site" "$native/bin/frontend" \
  "$native/demo" "$root/scripts/tour.pcinput" "$work"
