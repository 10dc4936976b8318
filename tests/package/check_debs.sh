#!/usr/bin/env bash
# The Debian packages of one build (scripts/deb.sh OUT_DIR), checked as Debian and a user would see
# them:
#  - lintian on the .changes (the source package and every .deb): no error and no warning;
#  - each package holds exactly its files of deb-files.txt, and no links;
#  - the dependencies: the libraries dpkg-shlibdeps found, Qt's platform plugins and the windows'
#    font that no library names, and the demo city the desktop entry starts the browser in;
#  - the programs extracted from the .debs find every library and run, phonebook-cli on the
#    extracted demo city.
#
#   check_debs.sh OUT_DIR
set -euo pipefail
out=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
app_id=ru.granitsk.Phonebook
export LC_ALL=C.UTF-8

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
step() { echo "== $*"; }

changes=("$out"/*.changes)
if [ "${#changes[@]}" -ne 1 ] || [ ! -f "${changes[0]}" ]; then fail "no single .changes in $out"; fi

step "lintian $(basename "${changes[0]}")"
# Info tags are shown, not counted; running as root is said on stderr, and is no finding.
lintian --display-info --fail-on error,warning "${changes[0]}" 2>&1 | grep -v 'running with root privileges' ||
  true
lintian --fail-on error,warning "${changes[0]}" >/dev/null 2>&1 || fail "lintian reports an error or a warning"

version=$(dpkg-parsechangelog -l "$here/../../debian/changelog" -S Version)
deb_of() { ls "$out/$1_${version}_"*.deb; }

step "the packages' files"
for package in $(cut -d' ' -f1 "$here/deb-files.txt" | uniq); do
  deb=$(deb_of "$package") || fail "no $package .deb"
  dpkg-deb -f "$deb" Package Version Architecture Depends Recommends | sed "s/^/  /"
  dpkg-deb -c "$deb" | awk '$1 ~ /^l/ {print $6}' >"$scratch/links.txt"
  [ ! -s "$scratch/links.txt" ] || { cat "$scratch/links.txt"; fail "$package holds links"; }
  dpkg-deb -c "$deb" | awk -v p="$package" '$1 !~ /^d/ {sub(/^\.\//, "", $6); print p " " $6}' |
    LC_ALL=C sort >"$scratch/files.txt"
  diff -u <(grep "^$package " "$here/deb-files.txt") "$scratch/files.txt" ||
    fail "$package's files differ from deb-files.txt"
  dpkg-deb -x "$deb" "$scratch/root"
done
[ "$(dpkg-deb -f "$(deb_of phonebook-demo)" Architecture)" = all ] || fail "phonebook-demo is not Architecture: all"

step "the dependencies"
# Package, then what its Depends must name.
while read -r package needs; do
  depends=$(dpkg-deb -f "$(deb_of "$package")" Depends)
  for p in $needs; do
    grep -qE "(^|, )$p( |,|$)" <<<"$depends" || fail "$package's Depends lacks $p"
  done
done <<'DEPENDS'
phonebook libc6 libqt6widgets6 qt6-qpa-plugins fonts-dejavu-extra phonebook-demo
phonebook-cli libc6 libcsv3
phonebook-web libc6 libmicrohttpd12 phonebook-demo
DEPENDS

step "the programs extracted from the .debs"
root=$scratch/root
for program in phonebook phonebook-cli phonebook-web; do
  if ldd "$root/usr/bin/$program" | grep -q 'not found'; then
    ldd "$root/usr/bin/$program"
    fail "$program misses a library"
  fi
done
grep -qxF "Path=/usr/share/phonebook/demo" "$root/usr/share/applications/$app_id.desktop" ||
  fail "the packaged entry's Path= is not the packaged demo city"
cli=$root/usr/bin/phonebook-cli
cli_version=$("$cli" --version)
echo "  $cli_version"
[ "$cli_version" = "phonebook-cli $version" ] || fail "phonebook-cli --version says $cli_version"
browser_version=$("$root/usr/bin/phonebook" --version)
[ "$browser_version" = "phonebook $version" ] || fail "phonebook --version says $browser_version"
grep -qE '^Exec=.* %f$' "$root/usr/share/applications/$app_id.desktop" || fail "the packaged entry takes no folder"
demo=$root/usr/share/phonebook/demo
count=$("$cli" find --dir "$demo" --phone 00-00-00 --count) || fail "find --count on the extracted demo city"
echo "  the demo city: $count lines"
[ "$count" -gt 0 ] || fail "the extracted demo city is empty"
"$cli" find --dir "$demo" --name ИВАНОВ >"$scratch/found.tsv" || fail "find --name on the extracted demo city"
head -n 3 "$scratch/found.tsv" | sed 's/^/  /'
"$cli" check "$demo" >/dev/null || fail "check on the extracted demo city"

step "phonebook-web and its unit"
web_version=$("$root/usr/bin/phonebook-web" --version)
[ "$web_version" = "phonebook-web $version" ] || fail "phonebook-web --version says $web_version"
unit=$root/lib/systemd/system/phonebook-web.service
grep -qxF "DynamicUser=yes" "$unit" || fail "the unit runs with no dynamic user"
grep -qxF "EnvironmentFile=-/etc/default/phonebook-web" "$unit" || fail "the unit does not read /etc/default/phonebook-web"
grep -qxF "PHONEBOOK_WEB_DIR=/usr/share/phonebook/demo" "$root/etc/default/phonebook-web" ||
  fail "/etc/default/phonebook-web does not serve the demo city"
if command -v systemd-analyze >/dev/null; then
  # The unit as installed, its program and folder those of the extracted package.
  exposure=$(systemd-analyze security --offline=yes --root="$root" "$unit" 2>&1 |
    sed -n 's/.*Overall exposure level for [^:]*: \([0-9.]*\).*/\1/p')
  echo "  systemd-analyze security: $exposure"
  [ -n "$exposure" ] || fail "systemd-analyze security gave no exposure level"
  awk -v e="$exposure" 'BEGIN { exit !(e <= 2.0) }' || fail "the unit's exposure $exposure is above 2.0"
else
  echo "  systemd-analyze is not installed: the unit's exposure is not rated"
fi
echo "OK"
