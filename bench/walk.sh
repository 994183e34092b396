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
echo "== targets: at most 100 bytes per record, the walk at most 1.0x find -printf (turns taken)"
python3 - "$build/bench/walk_bench" "$tree" <<'PY'
import re, statistics, subprocess, sys, time
bench, tree = sys.argv[1], sys.argv[2]
walk, find, per_record = [], [], []
for _ in range(3):
    out = subprocess.run([bench, tree], capture_output=True, text=True, check=True).stdout
    walk.append(float(re.search(r"walk seconds\s+([0-9.]+)", out).group(1)))
    m = re.search(r"bytes/record\s+([0-9.]+)", out)
    if m:
        per_record.append(float(m.group(1)))
    start = time.perf_counter()
    subprocess.run(["find", tree, "-type", "f", "-printf", "%s %T@ %p\n"], stdout=subprocess.DEVNULL,
                   check=True)
    find.append(time.perf_counter() - start)
w, f = statistics.median(walk), statistics.median(find)
print("walk %.3f s, find -printf %.3f s: %.2fx (target <= 1.0)" % (w, f, w / f))
if per_record:
    print("bytes per record %.1f (target <= 100)" % statistics.median(per_record))
PY
