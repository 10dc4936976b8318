#!/usr/bin/env bash
# Fuzzes every target of tests/fuzz (or the ones named) with libFuzzer for a given time, all at once,
# one core each (FUZZ_FORK=N: N worker processes for each target). Builds build-fuzz/ (the fuzz preset:
# clang, ASan and UBSan). Inputs found go to the working corpus
# build-fuzz/fuzz-corpus/<target>/ (kept between runs), findings to build-fuzz/fuzz-findings/<target>/
# and the logs to build-fuzz/fuzz-logs/. Exits 1 when any target found something.
#
#   scripts/fuzz.sh [seconds per target, default 600] [target ...]
#   targets: directory string_list int_convert csv_directory csv_options listing diff set_switch
#   FUZZ_FLAGS: more libFuzzer options for every target, e.g. FUZZ_FLAGS=-max_len=16384
#   FUZZ_FORK: worker processes per target (libFuzzer's -fork), default 1 (no fork)
#   JOBS: parallel compile jobs, default 4
#   FUZZ_MERGE=1: afterwards, add to tests/fuzz/corpus/<target>/ the inputs of the working corpus
#     that reach code it does not (libFuzzer's -merge=1 on edges alone), so it stays small
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-600}
shift || true
targets=("$@")
[ "${#targets[@]}" -gt 0 ] || targets=(directory string_list int_convert csv_directory csv_options listing diff set_switch)

build="build-fuzz"  # the fuzz preset's folder
# FUZZ_FLAGS: options split at blanks, as a shell would.
read -r -a flags <<<"${FUZZ_FLAGS:-}"
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j"${JOBS:-4}" --target "${targets[@]/#/fuzz_}" >/dev/null

# The directory target writes its five files for every input: keep them in memory when we can.
if [ -w /dev/shm ]; then export TMPDIR=/dev/shm; fi
export ASAN_OPTIONS=${ASAN_OPTIONS:-halt_on_error=1:abort_on_error=1:detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}

pids=()
for t in "${targets[@]}"; do
  corpus=$build/fuzz-corpus/$t findings=$build/fuzz-findings/$t
  mkdir -p "$corpus" "$findings" "$build/fuzz-logs"
  dict=()
  [ -f "tests/fuzz/$t.dict" ] && dict=(-dict="tests/fuzz/$t.dict")
  fork=()
  [ "${FUZZ_FORK:-1}" -gt 1 ] && fork=(-fork="$FUZZ_FORK")
  "$build/tests/fuzz/fuzz_$t" "${fork[@]}" -max_total_time="$seconds" -timeout=25 -print_final_stats=1 \
    -artifact_prefix="$findings/" "${dict[@]}" "${flags[@]}" "$corpus" "tests/fuzz/corpus/$t" \
    >"$build/fuzz-logs/$t.log" 2>&1 &
  pids+=($!)
done

status=0
for i in "${!targets[@]}"; do
  t=${targets[$i]}
  wait "${pids[$i]}" || true
  log=$build/fuzz-logs/$t.log
  if [ "${FUZZ_FORK:-1}" -gt 1 ]; then
    # Fork mode reports the total of its workers on its progress lines: "#RUNS: cov: ... time: Ns".
    last=$(grep -E '^#[0-9]+: cov:' "$log" | tail -1)
    runs=$(sed -E 's/^#([0-9]+):.*/\1/' <<<"$last")
    time=$(sed -nE 's/.* time: ([0-9]+)s.*/\1/p' <<<"$last")
  else
    runs=$(grep -o 'stat::number_of_executed_units: [0-9]*' "$log" | grep -o '[0-9]*$' || true)
    time=$(grep -o 'Done [0-9]* runs in [0-9]* second' "$log" | grep -o 'in [0-9]*' | grep -o '[0-9]*' || true)
  fi
  found=$(find "$build/fuzz-findings/$t" -type f | wc -l)
  printf '%-14s %12s runs %6s s  %s findings  (corpus %s inputs)\n' "$t" "$runs" "$time" "$found" \
    "$(find "$build/fuzz-corpus/$t" -type f | wc -l)"
  if [ "$found" -gt 0 ]; then
    status=1
    find "$build/fuzz-findings/$t" -type f -printf '  %p\n'
  fi
done
if [ "${FUZZ_MERGE:-0}" = 1 ]; then
  for t in "${targets[@]}"; do
    before=$(find "tests/fuzz/corpus/$t" -type f | wc -l)
    "$build/tests/fuzz/fuzz_$t" -merge=1 -use_counters=0 "tests/fuzz/corpus/$t" "$build/fuzz-corpus/$t" \
      >"$build/fuzz-logs/$t.merge.log" 2>&1
    printf '%-14s corpus %s -> %s inputs\n' "$t" "$before" "$(find "tests/fuzz/corpus/$t" -type f | wc -l)"
  done
fi
exit $status
