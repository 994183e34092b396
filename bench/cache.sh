#!/usr/bin/env bash
# The hash cache's two figures on the shared corpora, each next to its yardstick from the same
# run of compare.py: a rescan of an unchanged tree (the cache filled by the warm-up) against the
# `walk` yardstick, and a first scan with the cache on (an empty cache every round) against a
# scan with --no-cache. Every answer is checked against the ground truth.
#   bench/cache.sh [CORPUS...]     (default: all five; corpora in $QBENCH, default $HOME/qbench)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
shared=${SHARED_BENCH:-$here/../../shared/bench}
corpora=${QBENCH:-$HOME/qbench}
build=${BUILD_DIR:-$here/../build}
runs=${RUNS:-5}
cli=$build/src/cli/quillane-cli
cmake --build "$build" --target quillane-cli >/dev/null
python3 "$shared/make_corpus.py" "$corpora" "$@" >/dev/null
list=("$@")
[ ${#list[@]} -gt 0 ] || list=(small-many large-few same-size-storm names mixed-realistic)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

scan() {  # the command of one variant: cache folder, extra options
  echo "sh -c 'XDG_CACHE_HOME=$1 $cli scan --method equal --quiet $2 --export {out}.csv {root} && mv {out}.csv {out}'"
}
# The rescan runs as compare.py's own quillane tool, the command line alone like the walk it is
# measured against, its cache folder in the environment. The first scan and the scan without
# the cache need a shell (an export renamed), both the same one. Each first scan gets a cache
# folder named after its shell's process number: every round starts without a cache, and the
# previous round's is not removed inside the timed command.
printf '| corpus | rescan s | walk s | rescan / walk (target <= 1.2) | first scan s | --no-cache s | first / no cache (target <= 1.05) |\n'
printf '|---|---|---|---|---|---|---|\n'
for c in "${list[@]}"; do
  rm -rf "$scratch/rescan" "$scratch/first" "$scratch/out"
  XDG_CACHE_HOME=$scratch/rescan python3 "$shared/compare.py" "$corpora/$c" --tools walk,quillane \
    --quillane "$cli" --runs "$runs" --warmup 1 --out "$scratch/out" \
    --tool "first=quillane-csv:$(scan "$scratch/first/\$\$" "")" \
    --tool "no-cache=quillane-csv:$(scan "$scratch/none" --no-cache)" >"$scratch/report" 2>&1 ||
    { cat "$scratch/report"; exit 1; }
  python3 - "$scratch/out/results.json" "$c" <<'EOF'
import json, sys
result = json.load(open(sys.argv[1]))
s = result["summary"]
bad = [n for n, c in result.get("checks", {}).items()
       if isinstance(c, dict) and ("error" in c or c.get("ok") is False)]
w = {n: s[m]["wall"] for n, m in (("rescan", "quillane"), ("walk", "walk"), ("first", "first"),
                                   ("no-cache", "no-cache"))}
print("| %s | %.3f | %.3f | %.2f | %.3f | %.3f | %.2f |%s" % (
    sys.argv[2], w["rescan"], w["walk"], w["rescan"] / w["walk"], w["first"], w["no-cache"],
    w["first"] / w["no-cache"], " WRONG ANSWER: " + ", ".join(bad) if bad else ""))
EOF
done
