#!/usr/bin/env bash
# Runs quillane-cli side by side with the peer duplicate finders on the shared corpora and checks
# every answer against the ground truth (see ../shared/bench/README.md).
#   bench/peers.sh [CORPUS...]     (default: all five; corpora in $QBENCH, default $HOME/qbench)
#   COLD=1 bench/peers.sh ...      the page cache dropped before every run (as root), one run each
# Peers: scripts/install-deps.sh --bench installs jdupes, rmlint, rdfind, fdupes and duff.
# quillane reads every file (--no-cache): the hash cache has its own benchmark, cache.sh.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
shared=${SHARED_BENCH:-$here/../../shared/bench}
corpora=${QBENCH:-$HOME/qbench}
build=${BUILD_DIR:-$here/../build}
runs=${RUNS:-5}
cmake --build "$build" --target quillane-cli >/dev/null
python3 "$shared/make_corpus.py" "$corpora" "$@" >/dev/null
list=("$@")
[ ${#list[@]} -gt 0 ] || list=(small-many large-few same-size-storm names mixed-realistic)
args=(--runs "$runs" --warmup 1 --slow 30 --slow-runs 2)
[ "${COLD:-0}" = 1 ] && args=(--cold --runs 1 --warmup 0 --timeout 300)
for c in "${list[@]}"; do
  python3 "$shared/compare.py" "$corpora/$c" --quillane "$build/src/cli/quillane-cli" \
    --quillane-args 'scan --method equal --quiet --no-cache {include_empty} --export {csv} {root}' \
    "${args[@]}"
done
