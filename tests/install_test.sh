#!/usr/bin/env bash
# The install and the package: cmake --install into a temporary prefix, the installed
# programs run from there on the installed demo, the manual pages read, the menu entry,
# its metainfo and icon checked and its command run as an ordinary user; then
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
[ -x "$prefix/bin/korvanda" ] || fail "bin/korvanda not installed"
[ ! -e "$prefix/bin/frontend" ] || fail "bin/frontend installed beside korvanda"
for p in korvanda pcx2obr pal2ssp ssvmaker textdef korvanda-assets; do
  [ -x "$prefix/bin/$p" ] || fail "bin/$p not installed"
  page="$prefix/share/man/man1/$p.1"
  [ -f "$page" ] || fail "no manual page $p.1"
  warnings=$(groff -man -Tutf8 -ww -z "$page" 2>&1) || fail "$p.1 does not format"
  [ -z "$warnings" ] || fail "$p.1: $warnings"
  groff -man -Tascii -P-cbou "$page" 2>/dev/null | grep -q "^EXIT STATUS" || fail "$p.1 has no EXIT STATUS"
  ! grep -q "@[A-Z_]*@" "$page" || fail "$p.1 keeps a placeholder: $(grep -o "@[A-Z_]*@" "$page" | head -1)"
  ! grep -q "/usr/" "$page" || fail "$p.1 names /usr, not the prefix: $(grep "/usr/" "$page" | head -1)"
done
# The front end's page names the folders of this prefix.
for path in "$prefix/share/korvanda/demo" "$prefix/share/doc/korvanda" "$prefix/libexec/korvanda/korvanda-demo"; do
  grep -qF "$path" "$prefix/share/man/man1/korvanda.1" || fail "korvanda.1 does not name $path"
done
[ -f "$prefix/share/doc/korvanda/README.md" ] || fail "README not installed"
[ -f "$prefix/share/korvanda/demo/GRAFIKA/fontsvga.obr" ] || fail "demo content not installed"
"$prefix/bin/korvanda" --help | grep -q "^Usage: korvanda$" || fail "korvanda --help does not name korvanda"
"$prefix/bin/korvanda" --version | grep -q "^korvanda (KORVANDA) " || fail "korvanda --version"

# The menu entry, its metainfo and its icon.
desktop="$prefix/share/applications/org.korvanda.Korvanda.desktop"
metainfo="$prefix/share/metainfo/org.korvanda.Korvanda.metainfo.xml"
icon="$prefix/share/icons/hicolor/32x32/apps/korvanda.png"
[ -f "$desktop" ] || fail "no menu entry"
out=$(desktop-file-validate "$desktop" 2>&1) || fail "desktop-file-validate: $out"
[ -z "$out" ] || fail "desktop-file-validate: $out"
out=$(appstreamcli validate --no-net "$metainfo" 2>&1) || fail "appstreamcli validate: $out"
grep -qx "Icon=korvanda" "$desktop" || fail "the menu entry names another icon"
[ "$(head -c 8 "$icon" | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ] || fail "no PNG icon in hicolor"
play="$prefix/libexec/korvanda/korvanda-demo"
grep -qx "Exec=$play" "$desktop" || fail "the menu entry does not run $play: $(grep Exec "$desktop")"
[ -x "$play" ] || fail "$play not installed"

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
  PC_DISPLAY=headless PC_AUDIO=0 PC_TEXT=none "$prefix/bin/korvanda" 2>&1) || fail "korvanda: $out"
grep -q "Konec programu" <<<"$out" || fail "korvanda did not end by its quit item: $out"
[ -f "$work/play/ss00003.bmp" ] || fail "no screenshot from the installed front end"
# Started elsewhere, the installed front end points to the installed demo.
mkdir "$work/empty"
# shellcheck disable=SC2015  # only its standard error counts, whatever the exit code
out=$(cd "$work/empty" && printf 'wait 1\n' >"$work/one.pcinput" && PC_INPUT="$work/one.pcinput" \
  PC_DISPLAY=headless PC_AUDIO=0 PC_TEXT=none "$prefix/bin/korvanda" 2>&1 >/dev/null || true)
grep -q "the demo data lives in $prefix/share/korvanda/demo" <<<"$out" || fail "no hint of the demo: $out"

# The menu entry's command as an ordinary user, whose installed demo is read-only: the
# demo plays in a copy in the user's data folder, which keeps the settings and shots.
chmod -R a-w "$prefix/share/korvanda/demo"
home="$work/home"
mkdir -p "$home"
printf 'wait 40\nkey Esc\nwait 30\nkey F10\nwait 5\nkey Esc\n' >"$work/quit.pcinput"
as_user=()
if [ "$(id -u)" -eq 0 ] && command -v setpriv >/dev/null; then
  chmod 755 "$work"
  chown nobody "$home" "$work/quit.pcinput"
  as_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
fi
out=$(cd / && env -u DISPLAY -u WAYLAND_DISPLAY -u XDG_DATA_HOME HOME="$home" PC_INPUT="$work/quit.pcinput" \
  PC_DISPLAY=headless PC_AUDIO=0 PC_TEXT=none "${as_user[@]}" "$play" 2>&1) || fail "$play: $out"
kept="$home/.local/share/korvanda/demo"
[ -f "$kept/korvanda.cfg" ] || fail "no korvanda.cfg in $kept: $out"
[ -f "$kept/ss00000.bmp" ] || fail "no screenshot in $kept: $out"
[ ! -e "$prefix/share/korvanda/demo/korvanda.cfg" ] || fail "korvanda.cfg written into the installed demo"
chmod -R u+w "$prefix/share/korvanda/demo"

# The package.
(cd "$build" && cpack -G DEB -B "$work/package" >"$work/cpack.log" 2>&1) || fail "cpack -G DEB: $(cat "$work/cpack.log")"
deb=$(ls "$work"/package/korvanda_*.deb)
contents=$(dpkg-deb -c "$deb")
for f in usr/bin/korvanda usr/share/man/man1/korvanda.1 usr/share/man/man1/pcx2obr.1 \
         usr/share/applications/org.korvanda.Korvanda.desktop usr/share/metainfo/org.korvanda.Korvanda.metainfo.xml \
         usr/share/icons/hicolor/32x32/apps/korvanda.png usr/libexec/korvanda/korvanda-demo; do
  grep -q "\./$f$" <<<"$contents" || fail "the package holds no $f"
done
! grep -q "\./usr/bin/frontend$" <<<"$contents" || fail "the package holds a frontend"
grep -q "\./usr/share/korvanda/demo/GRAFIKA/" <<<"$contents" || fail "the package holds no demo"
dpkg-deb -f "$deb" Depends | grep -q "libsdl2" || fail "the package does not depend on SDL2"
dpkg-deb -f "$deb" Depends | grep -q "libpng16-16" || fail "the package does not depend on libpng"
root="$work/root"
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
touch "$root/var/lib/dpkg/status"
dpkg --root="$root" --force-depends --force-not-root --log=/dev/null -i "$deb" >"$work/dpkg.log" 2>&1 || fail "dpkg -i: $(cat "$work/dpkg.log")"
[ -x "$root/usr/bin/ssvmaker" ] || fail "the package did not install ssvmaker"
[ -x "$root/usr/bin/korvanda-assets" ] || fail "the package did not install korvanda-assets"
# The package's pages and menu entry name the folders under /usr.
grep -qF "/usr/share/korvanda/demo" "$root/usr/share/man/man1/korvanda.1" || fail "the packaged korvanda.1 names another demo"
grep -qx "Exec=/usr/libexec/korvanda/korvanda-demo" "$root/usr/share/applications/org.korvanda.Korvanda.desktop" ||
  fail "the packaged menu entry runs another command"
grep -qF 'demo="/usr/share/korvanda/demo"' "$root/usr/libexec/korvanda/korvanda-demo" || fail "korvanda-demo plays another demo"
dpkg --root="$root" --force-not-root --log=/dev/null -r korvanda >"$work/dpkg.log" 2>&1 || fail "dpkg -r: $(cat "$work/dpkg.log")"
left=$(find "$root/usr" -type f 2>/dev/null || true)
[ -z "$left" ] || fail "files left after removal: $left"
echo "install and package: ok"
