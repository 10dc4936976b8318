#!/usr/bin/env bash
# Installs, from Debian's packages, whatever is missing of the groups named (default: build run
# test package, all that scripts/test.sh needs). Quick and silent when everything is there already;
# safe to run again and again. A word that is not a group is taken as one more package.
#
#   scripts/install-deps.sh [group|package ...]
#   groups: build run test bench package icons fuzz screenshot
set -euo pipefail

group_packages() {
  case $1 in
    # Compiling the browser, phonebook-cli and phonebook-web (libmicrohttpd: its HTTP).
    # libxcb1-dev: the window class the browser gives its windows on X11.
    build) echo g++ make cmake pkg-config qt6-base-dev libxcb1-dev libcli11-dev libcsv-dev libmicrohttpd-dev ;;
    # Running the browser built here: Qt's X11 and Wayland platform plugins (qt6-base-dev brings
    # them today, a lighter build set may not), and the font the browser asks for in place of
    # "MS Sans Serif" (DejaVu Sans Condensed).
    run) echo qt6-qpa-plugins fonts-dejavu-extra ;;
    # The test suites: GoogleTest, a JSON parser to read find --format json back, and strace for
    # the check that the programs never write; for the browser read as a screen reader reads it, a
    # virtual X server with a window manager and key presses, a session bus and the accessibility
    # bus, and Debian's AT-SPI bindings for Python; for phonebook-web's pages, Chromium driven by
    # Selenium, and nginx to run the configuration the README shows in front of it.
    # clang-format and shellcheck: the layout of the C++ and the shell scripts, checked first.
    test) echo libgtest-dev nlohmann-json3-dev strace xvfb xauth openbox xdotool x11-utils dbus dbus-x11 \
      at-spi2-core python3 python3-pyatspi clang-format shellcheck chromium chromium-driver python3-selenium \
      nginx-light ;;
    # scripts/bench.sh and scripts/bench-web.sh: the tools the figures are set beside, and wrk.
    bench) echo ripgrep sqlite3 wrk nginx-light curl ;;
    # The package check: the Debian package build (dpkg-buildpackage, debhelper; the other build
    # dependencies are debian/control's, which the build, run and test groups hold), lintian, the
    # desktop entry, AppStream and man page validators, the three shells whose completions are
    # tried, and rsvg-convert to render the icons again.
    package) echo build-essential dpkg-dev debhelper fakeroot file lintian desktop-file-utils appstream man-db groff-base \
      bash-completion zsh fish librsvg2-bin ;;
    # scripts/icons.sh: the PNG icons rendered from the SVG.
    icons) echo librsvg2-bin ;;
    # scripts/fuzz.sh: clang with libFuzzer and the sanitizer run-times.
    fuzz) echo clang libclang-rt-14-dev ;;
    # scripts/screenshot.sh: a virtual X server, a window manager, key presses and a capture.
    screenshot) echo xvfb xauth openbox xdotool x11-utils imagemagick ;;
    *) return 1 ;;
  esac
}

words=("$@")
if [ "${#words[@]}" -eq 0 ]; then words=(build run test package); fi
packages=()
for w in "${words[@]}"; do
  if list=$(group_packages "$w"); then
    read -r -a group <<<"$list"
    packages+=("${group[@]}")
  else
    packages+=("$w")
  fi
done

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ "${#missing[@]}" -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
