#!/usr/bin/env bash
# The window on Windows, as a user sees it: quillane.exe under Wine, in a Wine desktop of its own
# on Xvfb, scanning a demo tree; once its export is written the screen is taken to a PNG.
# Usage: scripts/windows-screenshot.sh WINDOWS_BUILD_DIR DEMO_TREE OUTPUT.png
set -euo pipefail
# The part that runs on the display xvfb-run makes: this script again, told so. (xvfb-run runs
# its command through sh, which passes no exported shell function on.)
if [ "${1:-}" = "--on-display" ]; then
  shift
  build_dir=$1 windows_tree=$2 export_file=$3 scratch=$4 out=$5
  wineboot --init >/dev/null 2>&1
  wine explorer /desktop=Quillane,1280x800 "$build_dir/src/gui/quillane.exe" --scan "$windows_tree" \
    -exp "$export_file" >/dev/null 2>&1 &
  for _ in $(seq 1 240); do
    [ -s "$scratch/scan.csv" ] && break
    sleep 0.5
  done
  [ -s "$scratch/scan.csv" ] || { echo "windows screenshot: the scan wrote no export" >&2; exit 1; }
  sleep 3
  # The scan's summary is answered as a user answers it: Enter on its OK button.
  xdotool key Return
  sleep 2  # the grid and the status bar draw the results
  xwd -root -silent | xwdtopnm 2>/dev/null | pnmtopng >"$out"
  exit 0
fi
build_dir=$(realpath "${1:?Windows build folder}")
tree=$(realpath "${2:?demo tree}")
out=${3:?output PNG}
scratch=$(mktemp -d)
trap 'wineserver -k >/dev/null 2>&1 || true; rm -rf "$scratch"' EXIT
export WINEPREFIX="$scratch/prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
export XDG_DATA_HOME="$scratch/data" XDG_CONFIG_HOME="$scratch/config" XDG_CACHE_HOME="$scratch/cache"
mkdir -p "$XDG_DATA_HOME/Trash/files" "$XDG_DATA_HOME/Trash/info" "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME"
windows_tree="Z:$(printf '%s' "$tree" | tr '/' '\\')"
export_file="Z:$(printf '%s' "$scratch" | tr '/' '\\')\\scan.csv"

xvfb-run -a -s "-screen 0 1280x800x24 -dpi 96" "$(realpath "$0")" --on-display "$build_dir" \
  "$windows_tree" "$export_file" "$scratch" "$(realpath -m "$out")"
echo "windows screenshot: $out"
