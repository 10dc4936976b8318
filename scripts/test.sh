#!/usr/bin/env bash
# Builds everything and runs every test: installs what is missing, checks the layout of the C++ and
# the shell scripts (clang-format, shellcheck, over the files git holds), configures build/ (dev preset),
# builds and runs CTest; then builds build-asan/ with the sanitizers and runs the whole suite there
# again, and build-tsan/ with ThreadSanitizer for the threaded tests; then makes the Release build
# (build-release/) and checks its install; last it builds the Debian packages once (build-deb/,
# scripts/deb.sh) and checks them with lintian and by hand.
#
#   JOBS=4 scripts/test.sh       JOBS: parallel compile and test jobs, default: the number of cores
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh build run test package
# axe-core, the accessibility checker the browser tests of phonebook-web run in the page: npm's
# (Node.js's own package of npm where the machine's Node.js has none).
command -v npm >/dev/null || scripts/install-deps.sh npm
npm install --prefix build-npm --no-audit --no-fund --no-save axe-core@4.14.1 >/dev/null

jobs=${JOBS:-$(nproc 2>/dev/null || echo 2)}
export QT_QPA_PLATFORM=offscreen

# The layout of every C++ file (.clang-format) and the shell scripts, before anything is built.
git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format --dry-run --Werror
git ls-files -z '*.sh' | xargs -0 shellcheck

cmake --preset dev >/dev/null
cmake --build --preset dev -j"$jobs"
ctest --preset dev -j"$jobs"

# The whole suite once more, built with AddressSanitizer and UndefinedBehaviorSanitizer: a read
# outside loaded data, undefined behaviour or a leak stops the test that caused it. The benchmarks
# stay out of this build; their figures would mean nothing here. The sanitizers' options are the
# asan test preset's.
cmake --preset asan >/dev/null
cmake --build --preset asan -j"$jobs"
ctest --preset asan -j"$jobs"

# The searches in parts on several threads once more, built with ThreadSanitizer (the tests of label
# threads, cut into several parts whatever the machine's cores): a part that writes what another
# reads stops the test.
cmake --preset tsan >/dev/null
cmake --build --preset tsan -j"$jobs"
ctest --preset tsan -j"$jobs"

# The install of the Release build: the file list, the desktop entry, AppStream and man page
# validators, the completions and the icons.
cmake --preset release >/dev/null
cmake --build --preset release -j"$jobs"
ctest --preset release

# The Debian packages, as dpkg-buildpackage builds them with Debian's flags (the tests once more,
# in dh_auto_test): lintian on the .changes, each package's files and dependencies, and the
# programs extracted from them run. scripts/reproducible.sh builds them twice and compares.
rm -rf build-deb
DEB_BUILD_OPTIONS="parallel=$jobs" scripts/deb.sh build-deb
# Any warning of the compiler, the linker, debhelper or dpkg fails it. CMake's list of unused -D
# variables always names some that debhelper passes to every project; one of ours there is a
# setting of debian/rules that the build ignores.
if grep -E ': warning: ' build-deb/build.log ||
  awk '/Manually-specified variables were not used/ {on = 1; next} on && /^    / {print} on && /^--/ {on = 0}' \
    build-deb/build.log | grep -E '^ +PHONEBOOK_'; then
  echo "FAIL: the package build warns" >&2
  exit 1
fi
tests/package/check_debs.sh build-deb
