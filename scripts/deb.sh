#!/usr/bin/env bash
# Builds the Debian packages (debian/) as `dpkg-buildpackage -us -uc` does from a clean checkout,
# in a copy of the tree's files so that nothing is written beside the checkout: the copy is
# OUT_DIR/phonebook-VERSION/, and the source package, the .debs, the .buildinfo and the .changes
# land in OUT_DIR. The files copied are those git tracks or would track (the ignored build folders
# stay out), as they are in the working tree. The build's log is OUT_DIR/build.log.
#
#   scripts/deb.sh OUT_DIR [dpkg-buildpackage option ...]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=${1:?usage: scripts/deb.sh OUT_DIR [dpkg-buildpackage option ...]}
shift
mkdir -p "$out"
out=$(cd "$out" && pwd)
version=$(dpkg-parsechangelog -l "$root/debian/changelog" -S Version)
src=$out/phonebook-$version
rm -rf "$src"
mkdir -p "$src"
(cd "$root" && git ls-files -z --cached --others --exclude-standard |
  while IFS= read -r -d '' f; do [ -e "$f" ] && printf '%s\0' "$f"; done |
  tar --null -T - -cf -) | tar -xf - -C "$src"
echo "dpkg-buildpackage in $src (log: $out/build.log)"
if ! (cd "$src" && dpkg-buildpackage -us -uc "$@") >"$out/build.log" 2>&1; then
  tail -n 60 "$out/build.log"
  echo "FAIL: dpkg-buildpackage, see $out/build.log" >&2
  exit 1
fi
ls "$out"/*.changes
