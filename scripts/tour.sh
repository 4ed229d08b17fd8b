#!/usr/bin/env bash
# The scripted tour: plays scripts/tour.pcinput headless in a fresh copy of the demo
# folder DEMO with default settings (DEMO itself is never changed), and saves each
# screenshot in OUT under the name the tour gives it, with the sound captures, the
# text screen and a contact sheet tour.png.
# Usage: scripts/tour.sh DEMO BIN OUT [frontend arguments]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
demo=$1
frontend=$2/frontend
shots=$3
shift 3
script="$root/scripts/tour.pcinput"

# The tour plays in a fresh copy of the demo with default settings (no korvanda.cfg,
# none of the user's screenshots), so build/demo is never touched.
stage=$(mktemp -d "${TMPDIR:-/tmp}/korvanda-tour.XXXXXX")
trap 'rm -rf "$stage"' EXIT
cp -a "$demo/." "$stage/"
rm -f "$stage/korvanda.cfg" "$stage"/[sS][sS]*.[bB][mM][pP]
rm -rf "$shots"
mkdir -p "$shots"
set +e
(cd "$stage" && PC_INPUT="$script" PC_DISPLAY=headless PC_AUDIO=0 PC_TEXT=none \
  PC_DRIVE_C="$stage" PC_DAC_WAV="$shots/dac.wav" PC_FM_WAV="$shots/fm.wav" PC_TEXT_DUMP="$shots/text.txt" \
  "$frontend" "$@")
code=$?
set -e

# Each "# shot: NAME" of the tour names the picture of the next F10 (ss00000.bmp,
# ss00001.bmp, ... in turn) or snap.
counter=0
next=""
while IFS= read -r line; do
  case "$line" in
    "# shot: "*) next=${line#"# shot: "} ;;
    "key F10")
      from=$(printf '%s/ss%05d.bmp' "$stage" "$counter")
      counter=$((counter + 1))
      [ -n "$next" ] && [ -f "$from" ] && mv "$from" "$shots/$next.bmp"
      next="" ;;
    "snap "*)
      from="$stage/${line#snap }"
      [ -n "$next" ] && [ -f "$from" ] && mv "$from" "$shots/$next.bmp"
      next="" ;;
  esac
done < "$script"
mv -f "$stage"/ss*.bmp "$shots"/ 2>/dev/null || true

# A contact sheet of every screenshot, each under its name.
if compgen -G "$shots/*.bmp" >/dev/null && command -v montage >/dev/null; then
  montage -label '%t' -font DejaVu-Sans -pointsize 12 -background '#202020' -fill white \
    "$shots"/*.bmp -tile 5x -geometry 320x240+6+6 "$shots/tour.png" 2>/dev/null ||
    echo "the contact sheet could not be made (ImageMagick's montage failed)"
fi
echo "frontend ended with exit code $code; the tour saved in $shots:"
ls -1 "$shots"
