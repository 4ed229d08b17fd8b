#!/usr/bin/env bash
# Builds the front end as a web page into build-web/site/ (index.html, offline.js,
# index.js, index.wasm and the demo content in index.data, each also packed beside it
# as .gz and .br for a server that sends precompressed files) with Debian's Emscripten. The demo content and
# the text-screen glyphs come from a native build (KORVANDA_NATIVE_BUILD, default
# build-web/native); the FM chip's emulator from Debian's adplug source package,
# fetched through an apt configuration of its own under build-web/apt.
# Open the page: cd build-web/site && python3 -m http.server, then http://localhost:8000/
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
out=$root/build-web
jobs=${KORVANDA_JOBS:-$(nproc)}
bash scripts/install-deps.sh
bash scripts/install-deps.sh web
site=$out/site
mkdir -p "$out" "$site"

# Debian's nodejs finds acorn there; a node of another origin needs telling.
export NODE_PATH=${NODE_PATH:+$NODE_PATH:}/usr/share/nodejs

native=${KORVANDA_NATIVE_BUILD:-$out/native}
if [ -z "${KORVANDA_NATIVE_BUILD:-}" ]; then
  cmake -S . -B "$native" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORVANDA_SANITIZE=OFF \
    -DKORVANDA_TESTS=OFF -DKORVANDA_BENCHMARKS=OFF >/dev/null
  cmake --build "$native" -j "$jobs" --target demo
fi
native=$(cd "$native" && pwd)

# libadplug's source, once: a deb-src list built from the system's Debian sources.
adplug=$out/adplug
if [ ! -f "$adplug/src/nukedopl.c" ]; then
  apt=$out/apt
  rm -rf "$apt" "$adplug"
  mkdir -p "$apt"/state/lists/partial "$apt"/cache/archives/partial "$apt"/etc/sources.list.d \
           "$apt"/etc/preferences.d "$apt"/download
  : >"$apt/etc/sources.list"
  for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -f "$f" ] && sed -n 's/^deb \(.*debian.*\)$/deb-src \1/p' "$f" >>"$apt/etc/sources.list"
  done
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] && grep -qi '^URIs:.*debian' "$f" && sed 's/^Types: .*/Types: deb-src/' "$f" >"$apt/etc/sources.list.d/$(basename "$f")"
  done
  cat >"$apt/apt.conf" <<CONF
Dir::State "$apt/state";
Dir::State::status "/var/lib/dpkg/status";
Dir::Cache "$apt/cache";
Dir::Etc::sourcelist "$apt/etc/sources.list";
Dir::Etc::sourceparts "$apt/etc/sources.list.d";
Dir::Etc::preferencesparts "$apt/etc/preferences.d";
APT::Sandbox::User "root";
CONF
  export APT_CONFIG=$apt/apt.conf
  apt-get update -qq >"$apt/update.log" 2>&1 || { cat "$apt/update.log"; exit 1; }
  (cd "$apt/download" && apt-get source -qq --download-only adplug >"$apt/source.log" 2>&1) ||
    { cat "$apt/source.log"; exit 1; }
  (cd "$apt/download" && dpkg-source -x adplug_*.dsc "$adplug") >"$apt/extract.log" 2>&1 ||
    { cat "$apt/extract.log"; exit 1; }
  unset APT_CONFIG
fi

emcmake cmake -S web -B "$out/cmake" -DCMAKE_BUILD_TYPE=Release -DKORVANDA_NATIVE_BUILD="$native" \
  -DKORVANDA_ADPLUG_SOURCE="$adplug" -DKORVANDA_WEB_OUTPUT="$site" >"$out/configure.log" 2>&1 ||
  { cat "$out/configure.log"; exit 1; }
cmake --build "$out/cmake" -j "$jobs"

# Only what the page loads, each file also precompressed (node's zlib has both).
keep=(index.html offline.js index.js index.worker.js index.wasm index.data)
for f in "$site"/*; do
  name=$(basename "$f")
  case " ${keep[*]} " in *" ${name%.gz} "*|*" ${name%.br} "*) ;; *) rm -rf "$f" ;; esac
done
node -e '
  const fs = require("fs"), zlib = require("zlib");
  for (const f of process.argv.slice(1)) {
    const data = fs.readFileSync(f);
    fs.writeFileSync(f + ".gz", zlib.gzipSync(data, {level: 9}));
    fs.writeFileSync(f + ".br", zlib.brotliCompressSync(data, {params: {
      [zlib.constants.BROTLI_PARAM_QUALITY]: 11, [zlib.constants.BROTLI_PARAM_SIZE_HINT]: data.length}}));
  }' "${keep[@]/#/$site/}"
echo "the page is in $site: cd $site && python3 -m http.server, then open http://localhost:8000/"
