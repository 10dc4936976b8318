#!/usr/bin/env bash
# Draws the installed hicolor icons data/icons/SIZE.png from the browser's own 32 x 32 icon
# (ui/icons/phonebook.xpm): its pixels enlarged 8 times, then each size averaged down from that, so
# the sizes that divide 256 keep the picture's hard edges. Run it after changing the icon; the
# PNGs are kept in the repository so that a build needs no image tools.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh imagemagick

master=$(mktemp --suffix=.png)
trap 'rm -f "$master"' EXIT
convert ui/icons/phonebook.xpm -filter point -resize 256x256 "$master"
for size in 16 22 24 32 48 64 128 256; do
  convert "$master" -filter box -resize "${size}x${size}" -strip \
    -define png:exclude-chunks=date,time "data/icons/$size.png"
done
