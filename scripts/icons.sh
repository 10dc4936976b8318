#!/usr/bin/env bash
# Renders the hicolor PNGs data/icons/<size>.png from the scalable icon data/icons/phonebook.svg,
# with rsvg-convert (librsvg2-bin). Run it after changing the SVG and commit the PNGs with it; the
# package check renders them again and fails when a committed PNG is not what the SVG gives.
#
#   scripts/icons.sh [OUT_DIR]        OUT_DIR: where the PNGs go, default data/icons
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-data/icons}
scripts/install-deps.sh icons
for size in 16 22 24 32 48 64 128 256; do
  rsvg-convert --width "$size" --height "$size" --output "$out/$size.png" data/icons/phonebook.svg
done
