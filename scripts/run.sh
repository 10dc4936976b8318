#!/usr/bin/env bash
# Starts the browser on a demo city: installs what building and running it need, builds the
# browser and phonebook-cli alone (release preset, build-release/; no tests, no benchmarks), makes
# the demo city in build-release/demo the first time, and starts the browser there (it reads the
# five files of the folder it is started in).
#
#   JOBS=4 scripts/run.sh        JOBS: parallel compile jobs, default: the number of cores
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh build run

jobs=${JOBS:-$(nproc 2>/dev/null || echo 2)}
cmake --preset release >/dev/null
cmake --build --preset release -j"$jobs" --target phonebook phonebook-cli

if [ ! -f build-release/demo/Address.dbd ]; then
  build-release/cli/phonebook-cli sample --out build-release/demo
fi
cd build-release/demo
exec ../app/phonebook
