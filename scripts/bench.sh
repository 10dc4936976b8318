#!/usr/bin/env bash
# The project's performance figures: builds phonebook_bench and phonebook-cli (and the browser's
# grid measurement when Qt is there), makes demo cities of 1,000,000 and 4,000,000 lines with
# `phonebook-cli sample`, and prints every figure beside its limit, measured in the same run, as
# Markdown tables. The tables also go to build-bench/bench-results.md.
#
#   scripts/bench.sh [lines ...]        default: 1000000 4000000
#   BENCH_REPEAT=15 BENCH_UI=OFF scripts/bench.sh 4000000
set -euo pipefail
cd "$(dirname "$0")/.."

# The tools a user would otherwise reach for, from Debian's packages; the build's own needs come
# from install-deps.sh.
scripts/install-deps.sh build test
bench_tools=()
command -v rg >/dev/null || bench_tools+=(ripgrep)
command -v sqlite3 >/dev/null || bench_tools+=(sqlite3)
if [ "${#bench_tools[@]}" -gt 0 ]; then
  sudo_cmd=()
  if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -qq
  "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${bench_tools[@]}"
fi

build=build-bench
repeat=${BENCH_REPEAT:-15}
ui=${BENCH_UI:-ON}
jobs=${JOBS:-$(nproc 2>/dev/null || echo 2)}
mkdir -p "$build"
log=$build/bench-build.log
targets=(phonebook_bench phonebook-cli)
if [ "$ui" = ON ]; then targets+=(phonebook_grid_bench); fi
if ! { cmake --preset bench -DPHONEBOOK_BUILD_UI="$ui" &&
       cmake --build --preset bench -j"$jobs" --target "${targets[@]}"; } >"$log" 2>&1; then
  cat "$log" >&2
  exit 1
fi
bench=$build/bench/phonebook_bench
cli=$build/tools/phonebook-cli
work=$build/bench-data
mkdir -p "$work"
results=$build/bench-results.md
lines=("$@")
if [ "${#lines[@]}" -eq 0 ]; then lines=(1000000 4000000); fi

{
  echo "## Machine"
  echo
  echo "- $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//'), $(nproc) CPUs, $(awk '/MemTotal/ {printf "%.0f GB", $2 / 1048576}' /proc/meminfo)"
  echo "- Linux $(uname -r), transparent huge pages: $(cat /sys/kernel/mm/transparent_hugepage/enabled 2>/dev/null || echo unknown)"
  echo "- $(date -u '+%Y-%m-%d %H:%M UTC'), commit $(git rev-parse --short HEAD 2>/dev/null || echo unknown), $repeat runs per figure"
  for n in "${lines[@]}"; do
    dir=$work/city-$n
    if [ ! -f "$dir/Address.dbd" ] || [ "$(stat -c %s "$dir/Address.dbd")" -ne $((n * 24)) ]; then
      rm -rf "$dir"
      "$cli" sample --out "$dir" --records "$n" --seed 1 >/dev/null
    fi
    needle=$("$bench" needle --dir "$dir")
    echo
    echo "## $n lines"
    echo
    "$bench" run --dir "$dir" --repeat "$repeat" --needle "$needle"
    echo
    "$bench" peak --dir "$dir" | tail -n 1
    tsv=$work/city-$n.tsv
    db=$work/city-$n.sqlite
    if [ ! -f "$tsv" ] || [ "$tsv" -ot "$dir/Address.dbd" ]; then
      "$bench" tsv --dir "$dir" --out "$tsv"
      rm -f "$db"
    fi
    if [ ! -f "$db" ]; then
      sqlite3 "$db" \
        "CREATE TABLE directory(phone INTEGER, name TEXT, street TEXT, house TEXT, kvart INTEGER, postindex INTEGER);" \
        ".mode tabs" ".import --skip 1 $tsv directory"
    fi
    echo
    "$bench" whole --dir "$dir" --cli "$cli" --tsv "$tsv" --db "$db" --needle "$needle" --repeat "$repeat"
    if [ "$ui" = ON ]; then
      echo
      QT_QPA_PLATFORM=offscreen "$build/bench/phonebook_grid_bench" --dir "$dir" --repeat "$repeat"
    fi
  done
} | tee "$results"
