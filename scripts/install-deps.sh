#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing Quillane need.
# Idempotent: prints nothing and changes nothing when every package is present.
set -euo pipefail

packages=(
  # build
  g++ cmake ninja-build make pkgconf
  # core libraries
  libxxhash-dev libpugixml-dev libexpat1-dev
  # the desktop window: Qt 6 Widgets, its SVG icon engine and the platform plugins; Xvfb and a
  # font render the screenshots
  qt6-base-dev qt6-svg-dev libqt6svg6 qt6-qpa-plugins libgl-dev xvfb xauth fonts-dejavu-core
  # tests and benchmarks
  libgtest-dev
  # a private message bus for the window's D-Bus tests
  dbus-daemon
  # sanitizer and fuzzer runtimes (CI builds with clang as well)
  clang libclang-rt-14-dev
  # the benchmark harness: GNU time for peak memory, python for the corpus scripts
  python3 time
)
# With --bench: the peer duplicate finders that bench/ measures against.
if [ "${1:-}" = "--bench" ]; then
  packages+=(jdupes fdupes rdfind rmlint duff hyperfine bsdiff findutils)
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}" >&2
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null 2>&1 || { echo "Need root or sudo to install: ${missing[*]}" >&2; exit 1; }
  sudo_cmd=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
