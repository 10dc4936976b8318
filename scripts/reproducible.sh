#!/usr/bin/env bash
# Builds the Debian packages twice from the same tree and fails unless every .deb (the debug
# symbols' among them) is the same byte for byte. The two builds differ where a careless build
# leaks its surroundings into what it ships: the folder (and the length of its path), the time
# (the second starts later, in another time zone), the umask, the locale and the number of jobs.
#
#   scripts/reproducible.sh [WORK_DIR]     WORK_DIR: where the builds go, default a scratch folder
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
work=${1:-$(mktemp -d)}
mkdir -p "$work"
work=$(cd "$work" && pwd)
"$root/scripts/install-deps.sh" build run test package

# Each build's settings stay in its own subshell.
jobs=$(nproc)
# shellcheck disable=SC2030,SC2031
(umask 022 && export TZ=UTC LC_ALL=C.UTF-8 DEB_BUILD_OPTIONS=parallel=$jobs &&
  "$root/scripts/deb.sh" "$work/first")
# shellcheck disable=SC2030,SC2031
(umask 077 && export TZ=Asia/Yekaterinburg LC_ALL=C DEB_BUILD_OPTIONS=parallel=2 &&
  "$root/scripts/deb.sh" "$work/second/a/longer/path/to/the/build")

first=$work/first
second=$work/second/a/longer/path/to/the/build
status=0
count=0
for deb in "$first"/*.deb; do
  name=$(basename "$deb")
  count=$((count + 1))
  if [ ! -f "$second/$name" ]; then
    echo "FAIL: the second build made no $name" >&2
    status=1
  elif cmp -s "$deb" "$second/$name"; then
    echo "same: $name ($(sha256sum <"$deb" | cut -c1-16))"
  else
    echo "FAIL: $name differs; the files that do:" >&2
    mkdir -p "$work/diff/1" "$work/diff/2"
    dpkg-deb -R "$deb" "$work/diff/1/$name"
    dpkg-deb -R "$second/$name" "$work/diff/2/$name"
    diff -r "$work/diff/1/$name" "$work/diff/2/$name" >&2 || true
    status=1
  fi
done
[ "$count" -gt 0 ] || { echo "FAIL: no .deb built" >&2; exit 1; }
[ "$status" -eq 0 ] && echo "OK: $count packages, byte-identical (builds in $work)"
exit "$status"
