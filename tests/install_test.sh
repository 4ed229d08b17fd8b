#!/usr/bin/env bash
# The install and the package: cmake --install into a temporary prefix, the installed
# programs run from there on the installed demo, the manual pages read; then
# cpack -G DEB, and the package installed into and removed from a dpkg root of its own.
# Usage: install_test.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$1
source=$2
work=$(mktemp -d "${TMPDIR:-/tmp}/korvanda-install.XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

prefix="$work/prefix"
cmake --install "$build" --prefix "$prefix" >/dev/null
for p in frontend pcx2obr pal2ssp ssvmaker textdef korvanda-assets; do
  [ -x "$prefix/bin/$p" ] || fail "bin/$p not installed"
  page="$prefix/share/man/man1/$p.1"
  [ -f "$page" ] || fail "no manual page $p.1"
  warnings=$(groff -man -Tutf8 -ww -z "$page" 2>&1) || fail "$p.1 does not format"
  [ -z "$warnings" ] || fail "$p.1: $warnings"
  groff -man -Tascii -P-cbou "$page" 2>/dev/null | grep -q "^EXIT STATUS" || fail "$p.1 has no EXIT STATUS"
done
[ -f "$prefix/share/doc/korvanda/README.md" ] || fail "README not installed"
[ -f "$prefix/share/korvanda/demo/GRAFIKA/fontsvga.obr" ] || fail "demo content not installed"

# The installed tool answers --help and touches nothing.
mkdir "$work/art"
(cd "$work/art" && "$prefix/bin/pcx2obr" --help) | grep -q "^Usage: pcx2obr" || fail "pcx2obr --help"
[ -z "$(ls -A "$work/art")" ] || fail "pcx2obr --help wrote files"
# The installed korvanda-assets takes a picture of the installed demo out and back.
(cd "$work/art" && "$prefix/bin/korvanda-assets" export -o logo.png "$prefix/share/korvanda/demo/GRAFIKA/logo.obr" &&
  "$prefix/bin/korvanda-assets" import logo.png) || fail "korvanda-assets export and import"
cmp -s "$work/art/logo.obr" "$prefix/share/korvanda/demo/GRAFIKA/logo.obr" || fail "korvanda-assets round trip"
rm -f "$work/art"/*

# The installed front end plays the tour headless on a copy of the installed demo.
cp -a "$prefix/share/korvanda/demo" "$work/play"
out=$(cd "$work/play" && env -u DISPLAY -u WAYLAND_DISPLAY PC_INPUT="$source/scripts/tour.pcinput" \
  PC_DISPLAY=headless PC_AUDIO=0 PC_TEXT=none "$prefix/bin/frontend" 2>&1) || fail "frontend: $out"
grep -q "Konec programu" <<<"$out" || fail "frontend did not end by its quit item: $out"
[ -f "$work/play/ss00003.bmp" ] || fail "no screenshot from the installed front end"
# Started elsewhere, the installed front end points to the installed demo.
mkdir "$work/empty"
# shellcheck disable=SC2015  # only its standard error counts, whatever the exit code
out=$(cd "$work/empty" && printf 'wait 1\n' >"$work/one.pcinput" && PC_INPUT="$work/one.pcinput" \
  PC_DISPLAY=headless PC_AUDIO=0 PC_TEXT=none "$prefix/bin/frontend" 2>&1 >/dev/null || true)
grep -q "the demo data lives in $prefix/share/korvanda/demo" <<<"$out" || fail "no hint of the demo: $out"

# The package.
(cd "$build" && cpack -G DEB -B "$work/package" >"$work/cpack.log" 2>&1) || fail "cpack -G DEB: $(cat "$work/cpack.log")"
deb=$(ls "$work"/package/korvanda_*.deb)
contents=$(dpkg-deb -c "$deb")
grep -q "\./usr/bin/frontend$" <<<"$contents" || fail "the package holds no frontend"
grep -q "\./usr/share/man/man1/pcx2obr.1" <<<"$contents" || fail "the package holds no manual page"
grep -q "\./usr/share/korvanda/demo/GRAFIKA/" <<<"$contents" || fail "the package holds no demo"
dpkg-deb -f "$deb" Depends | grep -q "libsdl2" || fail "the package does not depend on SDL2"
dpkg-deb -f "$deb" Depends | grep -q "libpng16-16" || fail "the package does not depend on libpng"
root="$work/root"
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
touch "$root/var/lib/dpkg/status"
dpkg --root="$root" --force-depends --force-not-root --log=/dev/null -i "$deb" >"$work/dpkg.log" 2>&1 || fail "dpkg -i: $(cat "$work/dpkg.log")"
[ -x "$root/usr/bin/ssvmaker" ] || fail "the package did not install ssvmaker"
[ -x "$root/usr/bin/korvanda-assets" ] || fail "the package did not install korvanda-assets"
dpkg --root="$root" --force-not-root --log=/dev/null -r korvanda >"$work/dpkg.log" 2>&1 || fail "dpkg -r: $(cat "$work/dpkg.log")"
left=$(find "$root/usr" -type f 2>/dev/null || true)
[ -z "$left" ] || fail "files left after removal: $left"
echo "install and package: ok"
