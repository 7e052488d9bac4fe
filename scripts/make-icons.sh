#!/usr/bin/env bash
# Regenerates the raster icons from resources/timejournal.svg. The outputs are
# committed, so the build itself never needs rsvg-convert or icotool; run this
# again after editing the SVG. Needs: scripts/setup.sh icons
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
res="$root/resources"
svg="$res/timejournal.svg"
sizes=(16 32 48 64 128 256)

for tool in rsvg-convert icotool; do
    command -v "$tool" >/dev/null || { echo "make-icons: $tool is missing; run scripts/setup.sh icons" >&2; exit 1; }
done

for n in "${sizes[@]}"; do
    dir="$res/icons/hicolor/${n}x${n}/apps"
    mkdir -p "$dir"
    rsvg-convert --width "$n" --height "$n" --format png "$svg" --output "$dir/timejournal.png"
done

# Windows shows the 256 px entry as-is, so it is kept as PNG to stay small;
# the smaller entries are plain 32-bit bitmaps, which every shell version reads.
png() { echo "$res/icons/hicolor/$1x$1/apps/timejournal.png"; }
icotool --create --output "$res/timejournal.ico" \
    --raw="$(png 256)" \
    "$(png 128)" "$(png 64)" "$(png 48)" "$(png 32)" "$(png 16)"

icotool --list "$res/timejournal.ico"
