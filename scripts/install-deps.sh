#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, when missing; with
# `web`, those of the web page and its test (Emscripten, Chromium, npm).
set -euo pipefail
packages=(cmake g++ make pkg-config libsdl2-dev libx11-dev libadplug-dev googletest libgtest-dev
          libbenchmark-dev libfreetype-dev clang libclang-rt-14-dev fonts-dejavu-core imagemagick python3-pil xvfb
          console-setup-linux dpkg-dev groff-base libpng-dev clang-format clang-tidy shellcheck freedoom
          libavformat-dev libavcodec-dev libavutil-dev libswscale-dev libswresample-dev ffmpeg
          desktop-file-utils appstream libxdamage-dev libxtst-dev xdotool)
if [ "${1:-}" = web ]; then
  packages=(emscripten dpkg-dev chromium)
  command -v node >/dev/null || packages+=(nodejs)
  command -v npm >/dev/null || packages+=(npm)
fi
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
echo "installing: ${missing[*]}"
$sudo apt-get update -qq >/tmp/korvanda-apt.log 2>&1 || { cat /tmp/korvanda-apt.log; exit 1; }
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >>/tmp/korvanda-apt.log 2>&1 || { cat /tmp/korvanda-apt.log; exit 1; }
