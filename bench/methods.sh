#!/usr/bin/env bash
# Benchmarks of the similar-content, similar-name and equal-size methods.
#   bench/methods.sh       (corpora in $QBENCH, default $HOME/qbench)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
shared=${SHARED_BENCH:-$here/../../shared/bench}
corpora=${QBENCH:-$HOME/qbench}
build=${BUILD_DIR:-$here/../build}
cmake --build "$build" --target method_bench >/dev/null
python3 "$shared/make_corpus.py" "$corpora" names small-many >/dev/null
python3 "$here/make_similar.py" "$corpora/similar"

echo "== names corpus, similar names at 95 and 80"
"$build/bench/method_bench" "$corpora/names/tree" names 95
"$build/bench/method_bench" "$corpora/names/tree" names 80

echo "== names corpus: similar names at 80 next to an identical-content scan that reads (target 4x)"
cli=$build/src/cli/quillane-cli
cmake --build "$build" --target quillane-cli >/dev/null
python3 - "$cli" "$corpora/names/tree" <<'PY'
import statistics, subprocess, sys, time
cli, tree = sys.argv[1], sys.argv[2]
runs = {"names 80": [cli, "scan", "--quiet", "--method", "names", "--similarity", "80", tree],
        "equal, --no-cache": [cli, "scan", "--quiet", "--no-cache", tree]}
times = {name: [] for name in runs}
for _ in range(4):  # turns taken, the first round only warms up
    for name, argv in runs.items():
        start = time.perf_counter()
        subprocess.run(argv, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
        times[name].append(time.perf_counter() - start)
median = {name: statistics.median(t[1:]) for name, t in times.items()}
for name, m in median.items():
    print("%-18s %.3f s (median of 3)" % (name, m))
print("names / equal      %.2f (target <= 4)" % (median["names 80"] / median["equal, --no-cache"]))
PY

echo "== similar content, 1 and all workers"
taskset -c 0 "$build/bench/method_bench" "$corpora/similar/tree" similar 95
"$build/bench/method_bench" "$corpora/similar/tree" similar 95

echo "== one pair of 1 MiB files (1 % scattered changes): quillane, then bsdiff"
pair=$(mktemp -d)
python3 - "$pair" <<'PY'
import random, sys, os
rng = random.Random(3)
base = bytearray(rng.randbytes(1048576))
open(os.path.join(sys.argv[1], "a.bin"), "wb").write(base)
for _ in range(10485):
    p = rng.randrange(len(base)); base[p] ^= 0x5A
open(os.path.join(sys.argv[1], "b.bin"), "wb").write(base)
PY
"$build/bench/method_bench" "$pair" similar 30 | grep -E "compare s|pairs compared"
if command -v bsdiff >/dev/null; then
  /usr/bin/time -f "bsdiff: %e s, peak RSS %M KiB" bsdiff "$pair/a.bin" "$pair/b.bin" "$pair/patch"
fi
rm -rf "$pair"

echo "== small-many corpus: equal sizes next to equal content"
"$build/bench/method_bench" "$corpora/small-many/tree" size
"$build/bench/method_bench" "$corpora/small-many/tree" equal
