#!/usr/bin/env bash
# The installed and the packaged phonebook, checked as a user and Debian would see them, from a
# built (Release) tree:
#  - `cmake --install` into a scratch prefix puts exactly the files of installed-files.txt there;
#  - the desktop entry, the AppStream file and the man pages pass their validators;
#  - the bash completion offers the subcommands and option values;
#  - `cpack -G DEB` gives a .deb with the same files under /usr, library dependencies and no
#    lintian error;
#  - the programs extracted from the .deb run, phonebook-cli on the extracted demo city.
#
#   check_package.sh BUILD_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
app_id=ru.granitsk.Phonebook
export LC_ALL=C.UTF-8

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
step() { echo "== $*"; }

# Files only, relative to the root given; directories follow from them.
file_list() { (cd "$1" && find . -type f -o -type l) | sed 's|^\./||' | LC_ALL=C sort; }

step "cmake --install into a scratch prefix"
prefix=$scratch/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null
file_list "$prefix" >"$scratch/installed.txt"
links=$(find "$prefix" -type l)
[ -z "$links" ] || fail "links installed, which a copy or a package may break: $links"
diff -u "$here/installed-files.txt" "$scratch/installed.txt" || fail "the installed files differ from installed-files.txt"

step "desktop entry"
entry=$prefix/share/applications/$app_id.desktop
desktop-file-validate "$entry" >"$scratch/desktop.log" 2>&1 || { cat "$scratch/desktop.log"; fail "desktop-file-validate"; }
if [ -s "$scratch/desktop.log" ]; then cat "$scratch/desktop.log"; fail "desktop-file-validate has remarks"; fi
data_dir=$(sed -n 's/^PHONEBOOK_DATA_DIR:PATH=//p' "$build/CMakeCache.txt")
expected_path=${data_dir:-$prefix/share/phonebook/demo}
grep -qxF "Path=$expected_path" "$entry" || fail "the entry's Path= is not $expected_path"
grep -qxF "Exec=$prefix/bin/phonebook %f" "$entry" || fail "the entry's Exec= is not the installed browser given a folder"
grep -qxF "MimeType=inode/directory;" "$entry" || fail "the entry does not offer to open folders"
grep -qxF "Icon=$app_id" "$entry" || fail "the entry's icon is not $app_id"

step "AppStream file"
appstreamcli validate --no-net "$prefix/share/metainfo/$app_id.metainfo.xml"

step "man pages"
for page in "$prefix"/share/man/man1/*.1.gz; do
  MANWIDTH=80 man --warnings -E UTF-8 -l "$page" >"$scratch/man.txt" 2>"$scratch/man.err" ||
    { cat "$scratch/man.err"; fail "man -l $page"; }
  if [ -s "$scratch/man.err" ]; then cat "$scratch/man.err"; fail "man -l $page warns"; fi
  [ -s "$scratch/man.txt" ] || fail "man -l $page renders nothing"
done

step "bash completion"
completion=$(find "$prefix" -path '*/bash-completion/completions/phonebook-cli')
[ -n "$completion" ] || fail "no bash completion installed"
completes() {
  bash -c 'source /usr/share/bash-completion/bash_completion && source "$1" && shift &&
           COMP_WORDS=("$@") && COMP_CWORD=$(($# - 1)) && COMP_LINE="$*" && COMP_POINT=${#COMP_LINE} &&
           _phonebook_cli && echo "${COMPREPLY[*]}"' _ "$completion" "$@"
}
[ "$(completes phonebook-cli '')" = "find streets export diff build sample check" ] || fail "completion of the subcommands"
[ "$(completes phonebook-cli find --format '')" = "tsv csv json" ] || fail "completion of --format"
[ "$(completes phonebook-cli find --order '')" = "phone name address" ] || fail "completion of --order"
[ "$(completes phonebook-cli build --encoding '')" = "utf-8 cp1251" ] || fail "completion of --encoding"
completes phonebook-cli find --h | grep -qw -- --header || fail "completion of find's options"

step "the man page and the completion know every subcommand and option of --help"
cli=$prefix/bin/phonebook-cli
MANWIDTH=200 man -E UTF-8 -l "$prefix/share/man/man1/phonebook-cli.1.gz" 2>/dev/null >"$scratch/cli.1.txt"
subcommands=$("$cli" --help | awk '/^Subcommands:/ {on = 1; next} on && /^  [a-z]/ {print $1}')
[ -n "$subcommands" ] || fail "phonebook-cli --help lists no subcommands"
for sub in $subcommands; do
  grep -qE "phonebook-cli $sub( |$)" "$scratch/cli.1.txt" || fail "the man page has no synopsis of $sub"
  grep -qw -- "$sub" <<<"$(completes phonebook-cli '')" || fail "the completion does not offer $sub"
  for option in $("$cli" "$sub" --help | grep -oE '^ +(-[a-zA-Z],)?--[a-z][a-z-]*' | grep -oE -- '--[a-z-]+'); do
    grep -qF -- "$option" "$scratch/cli.1.txt" || fail "the man page does not name $sub $option"
    grep -qw -- "$option" <<<"$(completes phonebook-cli "$sub" --)" || fail "the completion does not offer $sub $option"
  done
done

step "cpack -G DEB"
cpack --config "$build/CPackConfig.cmake" -G DEB -B "$scratch/cpack" >"$scratch/cpack.log" 2>&1 ||
  { cat "$scratch/cpack.log"; fail "cpack"; }
debs=("$scratch"/cpack/*.deb)
[ "${#debs[@]}" -eq 1 ] && [ -f "${debs[0]}" ] || fail "cpack made no single .deb"
deb=${debs[0]}
echo "$(basename "$deb"), $(stat -c %s "$deb") bytes"
dpkg-deb -f "$deb" Package Version Architecture Section Maintainer Depends Description | sed 's/^/  /'
depends=$(dpkg-deb -f "$deb" Depends)
for p in libc6 libqt6widgets6 libcsv3 qt6-qpa-plugins fonts-dejavu-extra; do
  grep -qE "(^|, )$p( |,|$)" <<<"$depends" || fail "Depends lacks $p"
done
dpkg-deb -c "$deb" | awk '$1 ~ /^l/ {print "link " $6}' >"$scratch/deb-links.txt"
[ ! -s "$scratch/deb-links.txt" ] || { cat "$scratch/deb-links.txt"; fail "the .deb holds links"; }
dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $6}' | sed 's|^\./usr/||' | LC_ALL=C sort >"$scratch/deb.txt"
diff -u "$here/installed-files.txt" "$scratch/deb.txt" || fail "the .deb's files differ from installed-files.txt"

step "lintian"
lintian --fail-on error --display-info "$deb" 2>&1 | grep -v 'running with root privileges' || true
lintian --fail-on error "$deb" >/dev/null 2>&1 || fail "lintian reports an error"

step "the programs extracted from the .deb"
root=$scratch/root
dpkg-deb -x "$deb" "$root"
for program in phonebook phonebook-cli; do
  if ldd "$root/usr/bin/$program" | grep -q 'not found'; then
    ldd "$root/usr/bin/$program"
    fail "$program misses a library"
  fi
done
grep -qxF "Path=/usr/share/phonebook/demo" "$root/usr/share/applications/$app_id.desktop" ||
  [ -n "$data_dir" ] || fail "the packaged entry's Path= is not the packaged demo city"
cli=$root/usr/bin/phonebook-cli
version=$("$cli" --version)
echo "  $version"
[ "$version" = "phonebook-cli $(dpkg-deb -f "$deb" Version)" ] || fail "phonebook-cli --version says $version"
browser_version=$("$root/usr/bin/phonebook" --version)
[ "$browser_version" = "phonebook $(dpkg-deb -f "$deb" Version)" ] || fail "phonebook --version says $browser_version"
demo=$root/usr/share/phonebook/demo
count=$("$cli" find --dir "$demo" --phone 00-00-00 --count) || fail "find --count on the extracted demo city"
echo "  the demo city: $count lines"
[ "$count" -gt 0 ] || fail "the extracted demo city is empty"
"$cli" find --dir "$demo" --name ИВАНОВ >"$scratch/found.tsv" || fail "find --name on the extracted demo city"
head -n 3 "$scratch/found.tsv" | sed 's/^/  /'
"$cli" check "$demo" >/dev/null || fail "check on the extracted demo city"
echo "OK"
