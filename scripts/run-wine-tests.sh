#!/usr/bin/env bash
# Runs the Windows build's tests under Wine: a fresh Wine prefix and data folders in a temporary
# folder (Wine's Recycle Bin is the freedesktop trash of $XDG_DATA_HOME), no display, no debug
# output.  Usage: scripts/run-wine-tests.sh BUILD_DIR JOBS [CTEST OPTIONS...]
set -euo pipefail
build_dir=${1:?build folder}
jobs=${2:-2}
shift 2 || true
scratch=$(mktemp -d)
trap 'wineserver -k >/dev/null 2>&1 || true; rm -rf "$scratch"' EXIT
export WINEPREFIX="$scratch/prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" DISPLAY=
export XDG_DATA_HOME="$scratch/data" XDG_CONFIG_HOME="$scratch/config" XDG_CACHE_HOME="$scratch/cache"
# Wine keeps its Recycle Bin in the freedesktop.org trash, which must exist beforehand.
mkdir -p "$XDG_DATA_HOME/Trash/files" "$XDG_DATA_HOME/Trash/info" "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME"
wineboot --init >/dev/null 2>&1
# No display, yet windows: Qt's event loop on Windows runs through a hidden message window, even
# on the offscreen platform, and Wine makes windows only with a graphics driver, here its null one.
wine reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f >/dev/null 2>&1
ctest --test-dir "$build_dir" --output-on-failure -j "$jobs" "$@"
