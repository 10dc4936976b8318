#!/usr/bin/env bash
# Builds everything and runs every test: installs what is missing, configures build/, builds and
# runs CTest; then builds build-asan/ with the sanitizers and runs the whole suite there again.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh

jobs=$(nproc 2>/dev/null || echo 2)
export QT_QPA_PLATFORM=offscreen

cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$jobs"
ctest --test-dir build --output-on-failure -j"$jobs"

# The whole suite once more, built with AddressSanitizer and UndefinedBehaviorSanitizer: a read
# outside loaded data, undefined behaviour or a leak stops the test that caused it. The benchmarks
# stay out of this build; their figures would mean nothing here.
export ASAN_OPTIONS=halt_on_error=1:detect_leaks=1:strict_string_checks=1:check_initialization_order=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
if [ -f tests/lsan.supp ]; then export LSAN_OPTIONS=suppressions=$PWD/tests/lsan.supp; fi
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPHONEBOOK_SANITIZE=ON \
  -DPHONEBOOK_BUILD_BENCH=OFF >/dev/null
cmake --build build-asan -j"$jobs"
ctest --test-dir build-asan --output-on-failure -j"$jobs"
