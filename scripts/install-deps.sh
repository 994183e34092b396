#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing Quillane need.
# Idempotent: prints nothing and changes nothing when every package is present.
set -euo pipefail

packages=(
  # build
  g++ cmake ninja-build make pkgconf
  # core libraries
  libxxhash-dev liburing-dev libpugixml-dev libexpat1-dev libsqlite3-dev
  # the desktop window: Qt 6 Widgets, its SVG icon engine and the platform plugins; Xvfb and a
  # font render the screenshots
  qt6-base-dev qt6-svg-dev libqt6svg6 qt6-qpa-plugins libgl-dev xvfb xauth fonts-dejavu-core
  # the preview: Qt PDF, Qt Multimedia with the GStreamer plug-ins it plays through, and Qt's
  # readers of TIFF, WebP and the other picture formats beyond its own
  qt6-pdf-dev qt6-multimedia-dev libqt6multimediawidgets6 gstreamer1.0-plugins-base
  gstreamer1.0-plugins-good qt6-image-formats-plugins
  # the German locale's sources, compiled into the build for one of the screenshots
  locales
  # tests and benchmarks
  libgtest-dev
  # a FUSE mirror for the test of one file seen through two mounts
  bindfs
  # the file systems the tests of hard links and shared blocks make on loop devices
  xfsprogs e2fsprogs
  # a private message bus for the window's D-Bus tests, and the stand-in logind on it
  dbus-daemon python3-dbusmock
  # sanitizer and fuzzer runtimes (CI builds with clang as well)
  clang libclang-rt-14-dev
  # the benchmark harness: GNU time for peak memory, python for the corpus scripts
  python3 time
)
# With --bench: the peer duplicate finders that bench/ measures against.
if [ "${1:-}" = "--bench" ]; then
  packages+=(jdupes fdupes rdfind rmlint duff hyperfine bsdiff findutils liblmdb-dev)
fi
# With --windows: the MinGW-w64 cross compiler (POSIX threads), Wine to run the tests, the
# GoogleTest sources, dpkg-dev to unpack the source packages of pugixml, expat, SQLite and Qt
# below (Tcl makes SQLite's single-file source from its source tree), the host's Qt tools that
# the Windows Qt is built with, rsvg-convert and icotool to draw the icons as pictures, and
# x11-apps, netpbm and xdotool for the Windows window's screenshot.
windows=0
if [ "${1:-}" = "--windows" ]; then
  windows=1
  packages+=(g++-mingw-w64-x86-64-posix wine wine64 googletest dpkg-dev xz-utils tcl
             qt6-base-dev-tools librsvg2-bin icoutils x11-apps netpbm xdotool)
fi
windows_sources=/usr/local/src/quillane-windows

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
have_windows_sources() {
  compgen -G "$windows_sources/pugixml-*/src/pugixml.cpp" >/dev/null &&
    compgen -G "$windows_sources/expat-*/expat/lib/xmlparse.c" >/dev/null &&
    compgen -G "$windows_sources/sqlite3-*/sqlite3.c" >/dev/null &&
    compgen -G "$windows_sources/qt6-base-*/CMakeLists.txt" >/dev/null
}
# Qt for Windows is built from the source once and kept under /usr/local (see the script).
build_windows_qt() {
  "$(dirname "$0")/build-qt-windows.sh" "$windows_sources" >/dev/null
}
if [ ${#missing[@]} -eq 0 ] && { [ $windows -eq 0 ] || have_windows_sources; }; then
  [ $windows -eq 1 ] && build_windows_qt
  exit 0
fi

[ ${#missing[@]} -gt 0 ] && echo "Installing: ${missing[*]}" >&2
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null 2>&1 || { echo "Need root or sudo to install: ${missing[*]}" >&2; exit 1; }
  sudo_cmd=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
if [ ${#missing[@]} -gt 0 ]; then
  "${sudo_cmd[@]}" apt-get update -qq
  "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# The Windows build compiles pugixml, expat, SQLite and Qt from Debian's own source packages.
if [ $windows -eq 1 ] && ! have_windows_sources; then
  echo "Fetching the Debian sources of pugixml, expat and SQLite into $windows_sources" >&2
  list=/etc/apt/sources.list.d/quillane-deb-src.sources
  if ! grep -rqs "deb-src" /etc/apt/sources.list /etc/apt/sources.list.d/; then
    # The sources come from the archive the system's own packages come from: the address of
    # its entry for this release (deb822 files first, then the one-line list).
    codename=$(. /etc/os-release && echo "$VERSION_CODENAME")
    archive=$(awk -v suite="$codename" '
      /^URIs:/ { uri = $2 }
      /^Suites:/ { for (i = 2; i <= NF; i++) if ($i == suite && uri != "") { print uri; exit } }
      /^$/ { uri = "" }' /etc/apt/sources.list.d/*.sources 2>/dev/null)
    if [ -z "$archive" ]; then
      archive=$(awk -v suite="$codename" '$1 == "deb" {
        for (i = 2; i < NF; i++) if ($i ~ /^[a-z]+:\/\// && $(i + 1) == suite) { print $i; exit } }' \
        /etc/apt/sources.list 2>/dev/null)
    fi
    if [ -z "$archive" ]; then
      echo "No archive for $codename in the system's apt sources to fetch source packages from" >&2
      exit 1
    fi
    printf '%s\n' "Types: deb-src" "URIs: $archive" "Suites: $codename" "Components: main" \
      "Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg" |
      "${sudo_cmd[@]}" tee "$list" >/dev/null
    "${sudo_cmd[@]}" apt-get update -qq
  fi
  "${sudo_cmd[@]}" mkdir -p "$windows_sources"
  # Each source package once; Qt's is the version of the system's own Qt, whose tools build it.
  wanted=()
  compgen -G "$windows_sources/pugixml-*/src/pugixml.cpp" >/dev/null || wanted+=(pugixml)
  compgen -G "$windows_sources/expat-*/expat/lib/xmlparse.c" >/dev/null || wanted+=(expat)
  compgen -G "$windows_sources/sqlite3-*/sqlite3.c" >/dev/null || wanted+=(sqlite3)
  compgen -G "$windows_sources/qt6-base-*/CMakeLists.txt" >/dev/null ||
    wanted+=("qt6-base=$(dpkg-query -W -f='${Version}' qt6-base-dev)")
  (cd "$windows_sources" && "${sudo_cmd[@]}" apt-get source -qq "${wanted[@]}" >/dev/null)
  # SQLite builds from its single-file form, which its own make rule generates.
  for dir in "$windows_sources"/sqlite3-*/; do
    [ -f "$dir/sqlite3.c" ] && continue
    (cd "$dir" && "${sudo_cmd[@]}" sh -c './configure -q >/dev/null && make -s sqlite3.c >/dev/null')
  done
fi
[ $windows -eq 1 ] && build_windows_qt
exit 0
