#!/usr/bin/env bash
# Renders the PNG sizes of the program's icon with ImageMagick, drawing the
# shapes of quillex.svg (ImageMagick reads SVG only through a delegate that
# Debian's build tools do not have); drawn 4x larger than the largest size
# of each group, then scaled down.
set -euo pipefail
cd "$(dirname "$0")"
big=$(mktemp --suffix=.png)
trap 'rm -f "$big"' EXIT
# draw SCALE: the 48-unit drawing at SCALE times into $big.
draw() {
  local k="$1" px=$((48 * $1))
  convert -size "${px}x${px}" xc:none \
    -draw "scale $k,$k fill '#2f5d8a' roundrectangle 2,17 46,31 3,3" \
    -draw "scale $k,$k fill '#dbe6f0' roundrectangle 4,19 12,29 1,1" \
    -draw "scale $k,$k fill '#ffffff' roundrectangle 13,19 44,29 1,1" \
    -draw "scale $k,$k fill none stroke '#2f5d8a' stroke-width 1.6 stroke-linecap round line 15.5,25.5 28,25.5" \
    -draw "scale $k,$k fill '#b5472f' path 'M29 26 L31 20 C33 12 38 6 46 1 C44 9 40 16 34 21 Z'" \
    -draw "scale $k,$k fill none stroke '#5a1f12' stroke-width 1 stroke-linecap round line 29.5,25 42,5" \
    "$big"
}
draw 4
for s in 16 32 48; do
  convert "$big" -filter Lanczos -resize "${s}x${s}" "PNG32:quillex-$s.png"
done
# Software centres and HiDPI docks ask for the large sizes.
draw 22
for s in 64 128 256; do
  convert "$big" -filter Lanczos -resize "${s}x${s}" "PNG32:quillex-$s.png"
done
