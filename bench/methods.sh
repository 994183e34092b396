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
