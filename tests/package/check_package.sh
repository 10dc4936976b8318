#!/usr/bin/env bash
# The installed phonebook, checked as a user and Debian would see it, from a
# built (Release) tree:
#  - `cmake --install` into a scratch prefix puts exactly the files of installed-files.txt there;
#  - the desktop entry, the AppStream file and the man pages pass their validators;
#  - the bash, zsh and fish completions offer the subcommands, their options and the options'
#    values, quoted as the line needs them;
#  - the PNG icons are the scalable icon's renderings.
# The Debian packages made of the same install are checked by check_debs.sh.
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
appstreamcli validate --no-net --pedantic "$prefix/share/metainfo/$app_id.metainfo.xml"

step "man pages"
for page in "$prefix"/share/man/man1/*.1.gz; do
  MANWIDTH=80 man --warnings -E UTF-8 -l "$page" >"$scratch/man.txt" 2>"$scratch/man.err" ||
    { cat "$scratch/man.err"; fail "man -l $page"; }
  if [ -s "$scratch/man.err" ]; then cat "$scratch/man.err"; fail "man -l $page warns"; fi
  [ -s "$scratch/man.txt" ] || fail "man -l $page renders nothing"
done

step "the completions of bash, zsh and fish"
bash_completion=$(find "$prefix" -path '*/bash-completion/completions/phonebook-cli')
zsh_completion=$(find "$prefix" -path '*/zsh/*/_phonebook-cli')
fish_completion=$(find "$prefix" -path '*/fish/vendor_completions.d/phonebook-cli.fish')
[ -n "$bash_completion" ] || fail "no bash completion installed"
[ -n "$zsh_completion" ] || fail "no zsh completion installed"
[ -n "$fish_completion" ] || fail "no fish completion installed"
# What SHELL offers after the words (the last one the word being completed, '' for a new one), as
# the line would get it, sorted and on one line.
# shellcheck disable=SC2016 # the bash and fish lines' variables are theirs, expanded by them
offers() {
  local shell=$1
  shift
  case $shell in
    bash)
      bash -c 'source /usr/share/bash-completion/bash_completion && source "$1" && shift &&
               COMP_WORDS=("$@") && COMP_CWORD=$(($# - 1)) && COMP_LINE="$*" && COMP_POINT=${#COMP_LINE} &&
               _phonebook_cli && printf "%s\n" "${COMPREPLY[@]}"' _ "$bash_completion" "$@" ;;
    zsh) "$here/zsh_completes.zsh" "$(dirname "$zsh_completion")" "$@" ;;
    fish) fish --no-config -c 'source $argv[1]; complete --do-complete --escape -- "$argv[2]"' \
            "$fish_completion" "$*" | cut -f1 ;;
  esac | LC_ALL=C sort -u | paste -sd' ' -
}
# The words typed, and what every shell offers then. ; is offered quoted: unquoted it would end the
# command.
while IFS='|' read -r words expected; do
  for shell in bash zsh fish; do
    got=$(eval "offers $shell $words")
    [ "$got" = "$expected" ] || fail "$shell completes $words with \"$got\", not \"$expected\""
  done
done <<'CASES'
phonebook-cli ''|build check diff export find sample streets
phonebook-cli build --delimiter ''|, : \;
phonebook-cli find --h|--header --help --house
phonebook-cli sample --r|--records
CASES

step "the man page and the completions know every subcommand and option of --help"
cli=$prefix/bin/phonebook-cli
MANWIDTH=200 man -E UTF-8 -l "$prefix/share/man/man1/phonebook-cli.1.gz" 2>/dev/null >"$scratch/cli.1.txt"
subcommands=$("$cli" --help | awk '/^Subcommands:/ {on = 1; next} on && /^  [a-z]/ {print $1}')
[ -n "$subcommands" ] || fail "phonebook-cli --help lists no subcommands"
for shell in bash zsh fish; do
  offered=$(offers "$shell" phonebook-cli '')
  for sub in $subcommands; do
    grep -qw -- "$sub" <<<"$offered" || fail "the $shell completion does not offer $sub"
  done
done
for sub in $subcommands; do
  grep -qE "phonebook-cli $sub( |$)" "$scratch/cli.1.txt" || fail "the man page has no synopsis of $sub"
  options=$("$cli" "$sub" --help | grep -oE '^ +(-[a-zA-Z],)?--[a-z][a-z-]*' | grep -oE -- '--[a-z-]+')
  for option in $options; do
    grep -qF -- "$option" "$scratch/cli.1.txt" || fail "the man page does not name $sub $option"
  done
  for shell in bash zsh fish; do
    offered=$(offers "$shell" phonebook-cli "$sub" --)
    for option in $options; do
      grep -qw -- "$option" <<<"$offered" || fail "the $shell completion does not offer $sub $option"
    done
  done
done

step "the man page and the completions offer each option's values as --help lists them"
# An option with a fixed set of values shows it in --help as TYPE:{a,b,c}: each shell offers exactly
# those after the option, and the man page gives them as "--option a|b|c".
checked=0
for sub in $subcommands; do
  while read -r option values; do
    expected=$(tr ',' '\n' <<<"$values" | LC_ALL=C sort -u | paste -sd' ' -)
    for shell in bash zsh fish; do
      got=$(offers "$shell" phonebook-cli "$sub" "$option" '')
      [ "$got" = "$expected" ] || fail "$shell completes $sub $option with \"$got\", not \"$expected\""
    done
    in_man=$(grep -oE -- "$option [a-z0-9-]+(\|[a-z0-9-]+)+" "$scratch/cli.1.txt" | head -1 | cut -d' ' -f2 |
      tr '|' '\n' | LC_ALL=C sort -u | paste -sd' ' -)
    [ "$in_man" = "$expected" ] || fail "the man page gives $sub $option as \"$in_man\", not \"$expected\""
    checked=$((checked + 1))
  done < <("$cli" "$sub" --help | sed -nE 's/^ +(--[a-z][a-z-]*) [A-Z]+:\{([^}]*)\}.*/\1 \2/p')
done
[ "$checked" -ge 3 ] || fail "--help shows the values of $checked options, fewer than find --format, find --order and build --encoding"

step "the icons: each PNG as rsvg-convert renders the SVG at its size"
svg=$prefix/share/icons/hicolor/scalable/apps/$app_id.svg
[ -f "$svg" ] || fail "no scalable icon installed"
for png in "$prefix"/share/icons/hicolor/*x*/apps/"$app_id".png; do
  size=$(basename "$(dirname "$(dirname "$png")")")
  [ "$(file -b "$png" | grep -oE '[0-9]+ x [0-9]+' | tr -d ' ')" = "$size" ] || fail "$png is not $size"
  rsvg-convert --width "${size%x*}" --height "${size#*x}" --output "$scratch/icon.png" "$svg"
  cmp -s "$scratch/icon.png" "$png" || fail "$png is not the SVG's rendering: run scripts/icons.sh"
done

echo "OK"
