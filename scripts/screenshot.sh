#!/usr/bin/env bash
# Takes docs/screenshot.png: the browser listing the whole demo city (F5, Enter, Enter), under a
# virtual X server with the openbox window manager, so that the window has its frame and caption.
# Builds the browser and the demo city in build-release/ (release preset) first.
#
#   scripts/screenshot.sh [OUT.png]      default: docs/screenshot.png
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-docs/screenshot.png}
scripts/install-deps.sh build run screenshot

jobs=${JOBS:-$(nproc 2>/dev/null || echo 2)}
cmake --preset release >/dev/null
cmake --build --preset release -j"$jobs" --target phonebook phonebook_demo_city >/dev/null
demo=$PWD/build-release/data/demo
browser=$PWD/build-release/app/phonebook

scratch=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$scratch"
}
trap cleanup EXIT

# A display number of our own: Xvfb picks a free one and writes it to the pipe.
exec {fd}<> <(:)
Xvfb -displayfd "$fd" -screen 0 1280x800x24 -nolisten tcp >"$scratch/xvfb.log" 2>&1 &
pids+=($!)
read -r -t 10 number <&"$fd" || { cat "$scratch/xvfb.log"; exit 1; }
export DISPLAY=:$number
export HOME=$scratch XDG_CONFIG_HOME=$scratch/config XDG_RUNTIME_DIR=$scratch/runtime
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
unset QT_QPA_PLATFORM

openbox --sm-disable >"$scratch/openbox.log" 2>&1 &
pids+=($!)
sleep 1
(cd "$demo" && exec "$browser") >"$scratch/browser.log" 2>&1 &
pids+=($!)

window=$(xdotool search --sync --onlyvisible --pid "${pids[-1]}" | head -n 1)
xdotool windowactivate --sync "$window"
sleep 1
xdotool key --window "$window" F5
sleep 1
xdotool key Return
sleep 0.5
xdotool key Return
sleep 2

# The window with openbox's frame: the top-level ancestor of the browser's window.
root=$(xwininfo -root | sed -n 's/^xwininfo: Window id: \(0x[0-9a-f]*\).*/\1/p')
frame=$(printf '0x%x' "$window")
while parent=$(xwininfo -children -id "$frame" | sed -n 's/^  Parent window id: \(0x[0-9a-f]*\).*/\1/p') &&
      [ -n "$parent" ] && [ "$parent" != "$root" ]; do
  frame=$parent
done
mkdir -p "$(dirname "$out")"
import -window "$frame" -strip -define png:exclude-chunks=date,time "$out"
echo "$out: $(identify -format '%wx%h' "$out")"
