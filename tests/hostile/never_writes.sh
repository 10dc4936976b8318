#!/usr/bin/env bash
# The programs never write: phonebook-cli find, and the browser when given, run over a read-only
# copy of a directory under strace. Nothing in the folder may change (contents, sizes, times,
# modes), and no file anywhere may be opened for writing, created, renamed, linked or removed,
# except under /dev, /proc and the scratch home and runtime folders handed to Qt for its caches.
#
#   never_writes.sh PHONEBOOK_CLI [PHONEBOOK]
set -euo pipefail
cli=$1
browser=${2:-}

scratch=$(mktemp -d)
trap 'chmod -R u+w "$scratch"; rm -rf "$scratch"' EXIT
dir=$scratch/directory
mkdir -p "$scratch/home" "$scratch/runtime"
chmod 700 "$scratch/runtime"
"$cli" sample --out "$scratch/source" --records 2000 >/dev/null
cp -a "$scratch/source" "$dir"
chmod -R a-w "$dir"

snapshot() {
  (cd "$dir" && find . -printf '%p %s %T@ %C@ %m\n' | sort && sha256sum -- *)
}
snapshot >"$scratch/before"

# LeakSanitizer cannot run under ptrace; everything else of the sanitizers stays on.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
export HOME=$scratch/home XDG_RUNTIME_DIR=$scratch/runtime XDG_CACHE_HOME=$scratch/home/.cache \
  XDG_CONFIG_HOME=$scratch/home/.config XDG_DATA_HOME=$scratch/home/.local/share
calls=openat,open,creat,truncate,rename,renameat,renameat2,unlink,unlinkat,mkdir,mkdirat,link,linkat,symlink,symlinkat

failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

# Writes of one trace outside the places allowed.
check_trace() {
  local trace=$1 what=$2
  local writes
  writes=$(grep -E '(^|[ ])(open|openat)\(' "$trace" | grep -E 'O_WRONLY|O_RDWR|O_CREAT|O_TRUNC|O_APPEND' || true)
  writes+=$'\n'$(grep -E '(^|[ ])(creat|truncate|rename|renameat|renameat2|unlink|unlinkat|mkdir|mkdirat|link|linkat|symlink|symlinkat)\(' "$trace" || true)
  while IFS= read -r line; do
    [ -n "$line" ] || continue
    path=$(sed -E 's/^[^"]*"([^"]*)".*/\1/' <<<"$line")
    case $path in
      /dev/* | /proc/* | "$scratch/home"/* | "$scratch/runtime"*) ;;
      *) fail "$what wrote: $line" ;;
    esac
  done <<<"$writes"
  grep -q 'Address\.dbs", O_RDONLY' "$trace" || fail "$what never read Address.dbs (the trace: $trace)"
}

n=0
for query in "--phone 00-00-00" "--order name --name А" "--order address --street-number 1 --house 1" \
             "--order phone --phone 12-34-56x"; do
  n=$((n + 1))
  set +e
  # shellcheck disable=SC2086  # the query is split into its words on purpose
  strace -f -qq -e trace=$calls -o "$scratch/trace.cli.$n" "$cli" find --dir "$dir" $query >/dev/null 2>&1
  rc=$?
  set -e
  [ "$rc" -le 2 ] || fail "phonebook-cli find $query ended with $rc"
  check_trace "$scratch/trace.cli.$n" "phonebook-cli find $query"
done

if [ -n "$browser" ]; then
  set +e
  (cd "$dir" && QT_QPA_PLATFORM=offscreen strace -f -qq -e trace=$calls -o "$scratch/trace.browser" \
    timeout -s TERM 8 "$browser" >/dev/null 2>&1)
  rc=$?
  set -e
  # The browser runs until it is told to stop: the TERM of timeout (124) is its normal end here.
  [ "$rc" -eq 124 ] || [ "$rc" -eq 0 ] || fail "the browser ended with $rc"
  check_trace "$scratch/trace.browser" "the browser"
fi

snapshot >"$scratch/after"
if ! diff "$scratch/before" "$scratch/after" >&2; then
  fail "the directory changed"
fi

if [ "$failures" -gt 0 ]; then
  exit 1
fi
echo "nothing written: phonebook-cli find ($n runs)${browser:+ and the browser}"
