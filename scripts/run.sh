#!/usr/bin/env bash
# Starts the browser on a demo city: installs whatever is missing, builds the browser and
# phonebook-cli under build/, makes the demo city in build/demo the first time, and starts the
# browser there (it reads the five files of the folder it is started in).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh

jobs=$(nproc 2>/dev/null || echo 2)
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$jobs" --target phonebook phonebook-cli

if [ ! -f build/demo/Address.dbd ]; then
  build/tools/phonebook-cli sample --out build/demo
fi
cd build/demo
exec ../app/phonebook
