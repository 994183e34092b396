#!/usr/bin/env bash
# The walk benchmark: a tree of 1,000,000 files, walked by quillane's scan worker and by find.
#   bench/walk.sh [ROOT] [N]     (ROOT defaults to $HOME/qbench/walk-tree, outside the repo)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=${1:-$HOME/qbench/walk-tree}
count=${2:-1000000}
build=${BUILD_DIR:-$here/../build}
mkdir -p "$root"
python3 "$here/make_tree.py" "$root" "$count"
cmake --build "$build" --target walk_bench >/dev/null
tree="$root/tree"
# One warm-up pass so that every walk finds the folders cached.
find "$tree" -type f > /dev/null
echo "== quillane (scan worker, records kept)"
"$build/bench/walk_bench" "$tree"
echo "== find -type f (names only, no stat)"
/usr/bin/time -f "seconds %e  peak RSS %M KiB" find "$tree" -type f > /dev/null
echo "== find -type f -printf '%s %T@ %p' (a stat per file, as a scan needs)"
/usr/bin/time -f "seconds %e  peak RSS %M KiB" find "$tree" -type f -printf '%s %T@ %p\n' > /dev/null
