#!/usr/bin/env bash
# The project's performance figures: builds phonebook_bench, the count's floor and phonebook-cli
# (and the browser's grid measurement and the bare window of its toolkit when Qt is there) with the
# bench preset, makes demo cities of 1, 4 and 16 million lines with `phonebook-cli sample`, and
# prints every figure beside its limit, measured in the same run, as Markdown tables. The tables
# also go to build-bench/bench-results.md.
#
#   scripts/bench.sh [lines ...]        default: 1000000 4000000 16000000
#   BENCH_REPEAT=15 BENCH_UI=OFF scripts/bench.sh 4000000
#   BENCH_DATA=/elsewhere scripts/bench.sh   the cities and their copies kept there, not in the tree
#
# The figures of phonebook-cli are whole processes run in pairs with their peer, A B A B ..., and
# each is the median of the ratios of the pairs; the figures of the core are taken in one process.
# The browser is measured at 4 and 16 million lines (BENCH_UI_LINES).
set -euo pipefail
cd "$(dirname "$0")/.."

# The build's needs, and the tools a user would otherwise reach for (ripgrep, sqlite3), from
# Debian's packages.
scripts/install-deps.sh build test bench

build="build-bench"
repeat=${BENCH_REPEAT:-15}
ui=${BENCH_UI:-ON}
ui_lines=${BENCH_UI_LINES:-4000000 16000000}
jobs=${JOBS:-$(nproc 2>/dev/null || echo 2)}
mkdir -p "$build"
log=$build/bench-build.log
targets=(phonebook_bench phonebook_count_floor phonebook-cli)
if [ "$ui" = ON ]; then targets+=(phonebook_grid_bench phonebook_bare_window); fi
if ! { cmake --preset bench -DPHONEBOOK_BUILD_UI="$ui" &&
       cmake --build --preset bench -j"$jobs" --target "${targets[@]}"; } >"$log" 2>&1; then
  cat "$log" >&2
  exit 1
fi
bench=$build/bench/phonebook_bench
cli=$build/cli/phonebook-cli
work=${BENCH_DATA:-$build/bench-data}
mkdir -p "$work"
results=$build/bench-results.md
lines=("$@")
if [ "${#lines[@]}" -eq 0 ]; then lines=(1000000 4000000 16000000); fi

{
  echo "## Machine"
  echo
  echo "- $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//'), $(nproc) CPUs, $(awk '/MemTotal/ {printf "%.0f GB", $2 / 1048576}' /proc/meminfo)"
  echo "- Linux $(uname -r), transparent huge pages: $(cat /sys/kernel/mm/transparent_hugepage/enabled 2>/dev/null || echo unknown)"
  echo "- $(rg --version | head -n 1), sqlite3 $(sqlite3 --version | cut -d' ' -f1)"
  echo "- $(date -u '+%Y-%m-%d %H:%M UTC'), commit $(git rev-parse --short HEAD 2>/dev/null || echo unknown), $repeat runs per figure, load average $(cut -d' ' -f1-3 /proc/loadavg)"
  for n in "${lines[@]}"; do
    dir=$work/city-$n
    if [ ! -f "$dir/Address.dbd" ] || [ "$(stat -L -c %s "$dir/Address.dbd")" -ne $((n * 24)) ]; then
      rm -rf "$dir"
      "$cli" sample --out "$dir" --records "$n" --seed 1 >/dev/null
    fi
    needle=$("$bench" needle --dir "$dir")
    common=$("$bench" common --dir "$dir")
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
    "$bench" whole --dir "$dir" --cli "$cli" --floor "$build/bench/phonebook_count_floor" --tsv "$tsv" --db "$db" \
      --needle "$needle" --common "$common" --repeat "$repeat"
    if [ "$ui" = ON ] && [[ " $ui_lines " == *" $n "* ]]; then
      echo
      QT_QPA_PLATFORM=offscreen "$build/bench/phonebook_grid_bench" --dir "$dir" --repeat "$repeat"
    fi
  done
  # build beside sqlite3 importing the same CSV into a new database: a list whose names all differ
  # and the demo city's export, at the sizes asked for up to 4M lines.
  echo
  echo "## build beside \`sqlite3 .import --csv\`"
  echo
  echo "| whole process, pairs run A B A B | build median ms | sqlite3 median ms | ratio (median of the pairs) | target |"
  echo "|---|---:|---:|---:|---|"
  for n in "${lines[@]}"; do
    if [ "$n" -gt 4000000 ]; then continue; fi
    distinct=$work/distinct-$n.csv
    [ -f "$distinct" ] || "$bench" distinct-csv --lines "$n" --out "$distinct"
    exported=$work/city-$n.csv
    if [ ! -f "$exported" ] || [ "$exported" -ot "$work/city-$n/Address.dbd" ]; then
      "$cli" export --dir "$work/city-$n" >"$exported"
    fi
    "$bench" build --cli "$cli" --csv "$distinct" --work "$work" --repeat 5 --target "<= 0.5" \
      --figure "\`build\` of $n lines of distinct names"
    "$bench" build --cli "$cli" --csv "$exported" --work "$work" --repeat 5 --target "<= 0.3" \
      --figure "\`build\` of the demo city's export, $n lines"
  done
  # The listing's cost a line at 16M beside 4M, the two cities' runs in pairs.
  if [[ " ${lines[*]} " == *" 4000000 "* && " ${lines[*]} " == *" 16000000 "* ]]; then
    echo
    echo "## 16000000 lines beside 4000000"
    echo
    "$bench" scale --cli "$cli" --small "$work/city-4000000" --large "$work/city-16000000" \
      --small-tsv "$work/city-4000000.tsv" --large-tsv "$work/city-16000000.tsv" --repeat "$repeat"
  fi
} | tee "$results"
