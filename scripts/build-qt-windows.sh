#!/usr/bin/env bash
# Builds Qt for 64-bit Windows from Debian's own qt6-base source package, with MinGW-w64, static,
# with the smallest set of features the window needs, and installs it under /usr/local. The
# folder is named by the Qt version and a digest of everything that shapes the build (the
# configure line, the toolchain file, the cross compiler's version and our patches), so a
# change to any of them builds a new Qt beside the old one and an unchanged setup builds nothing.
#
#   scripts/build-qt-windows.sh SOURCES_DIR   prints the install folder on stdout
#
# SOURCES_DIR is where install-deps.sh unpacks source packages; the qt6-base source is fetched
# there by the caller. Needs root or sudo to write /usr/local.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
sources=$1
toolchain=$repo/cmake/mingw-w64-x86_64.cmake
shopt -s nullglob
patches=("$repo"/scripts/qt-windows/*.patch)

version=$(dpkg-query -W -f='${Version}' qt6-base-dev | sed 's/[+~-].*//')

# The window needs Core, Gui, Widgets, the Windows and offscreen platform plug-ins (the tests
# run offscreen, which draws its text with the bundled FreeType), PNG for the icons, JPEG (the
# bundled libjpeg) for photographs and Test for the test programs. Everything else is left
# out: fewer sources to build and a smaller program.
# OpenGL goes through INPUT_opengl: turning the feature off breaks the Windows plug-in. Direct2D
# stays (the DirectWrite font database of the Windows plug-in is built only with it); its
# version 1.1 goes. Tablet events need the Wintab headers, which the +dfsg source does not
# ship; Debian's cross patch turns on the Android deployment tool, which we do not want.
configure=(
  -DBUILD_SHARED_LIBS=OFF -DCMAKE_BUILD_TYPE=Release -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF
  -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/$(gcc -print-multiarch)/cmake -DINPUT_opengl=no
  -DFEATURE_sql=OFF -DFEATURE_network=OFF -DFEATURE_printsupport=OFF -DFEATURE_concurrent=OFF
  -DFEATURE_xml=OFF -DFEATURE_dbus=OFF -DFEATURE_vulkan=OFF
  -DFEATURE_direct2d1_1=OFF -DFEATURE_jpeg=ON -DFEATURE_system_jpeg=OFF -DFEATURE_zstd=OFF
  -DFEATURE_tabletevent=OFF
  -DFEATURE_androiddeployqt=OFF -DFEATURE_sql_sqlite=OFF -DFEATURE_system_zlib=OFF
  -DFEATURE_system_png=OFF -DFEATURE_system_freetype=OFF -DFEATURE_system_harfbuzz=OFF
  -DFEATURE_system_pcre2=OFF -DFEATURE_freetype=ON -DFEATURE_png=ON -DFEATURE_testlib=ON
  -DFEATURE_widgets=ON
)
digest=$({
  printf '%s\n' "$version" "${configure[@]}"
  cat "$toolchain"
  x86_64-w64-mingw32-g++-posix --version | head -n 1
  for p in "${patches[@]}"; do cat "$p"; done
} | sha256sum | cut -c1-12)
prefix=/usr/local/qt6-mingw/$version-$digest
if [ -f "$prefix/.complete" ]; then
  echo "$prefix"
  exit 0
fi

srcdir=$(compgen -G "$sources/qt6-base-$version*/" | head -n 1)
[ -n "$srcdir" ] || { echo "No qt6-base $version source in $sources" >&2; exit 1; }
srcdir=${srcdir%/}
sudo_cmd=()
[ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
work=$sources/qt-build-$version-$digest
echo "Building Qt $version for Windows into $prefix (a few minutes per core; once)" >&2
"${sudo_cmd[@]}" rm -rf "$work"
"${sudo_cmd[@]}" mkdir -p "$work"
"${sudo_cmd[@]}" cp -a "$srcdir" "$work/src"
for p in "${patches[@]}"; do
  "${sudo_cmd[@]}" patch -d "$work/src" -p1 -s <"$p"
done
start=$(date +%s)
"${sudo_cmd[@]}" cmake -S "$work/src" -B "$work/build" -G Ninja -Wno-dev \
  -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_INSTALL_PREFIX="$prefix" "${configure[@]}" \
  >"$work/configure.log" 2>&1 || { tail -n 40 "$work/configure.log" >&2; exit 1; }
"${sudo_cmd[@]}" cmake --build "$work/build" -j "$(nproc)" >"$work/build.log" 2>&1 ||
  { grep -m 20 -B 2 -A 10 "error" "$work/build.log" >&2 || tail -n 40 "$work/build.log" >&2; exit 1; }
"${sudo_cmd[@]}" rm -rf "$prefix"
"${sudo_cmd[@]}" cmake --install "$work/build" >/dev/null
echo "Qt built in $(($(date +%s) - start)) s, $(du -sh "$prefix" | cut -f1) installed" >&2
"${sudo_cmd[@]}" touch "$prefix/.complete"
"${sudo_cmd[@]}" rm -rf "$work"
echo "$prefix"
