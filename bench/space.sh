#!/usr/bin/env bash
# Space given back without deleting: each tool on a fresh loop-mounted file system holding
# FILES originals of SIZE_MIB MiB of random bytes and one copy of each (about FILES x SIZE_MIB MiB
# to give back). Shared blocks on XFS with reflink: `quillane-cli act --action clone` next to
# `jdupes -B`; hard links on ext4: `act --action hardlink` next to `jdupes -L` and
# `rdfind -makehardlinks true`. For each: wall time (scan and action together), the growth of the
# free space, and whether every file still holds its bytes. Needs root (loop devices).
#   bench/space.sh            FILES=8 SIZE_MIB=128 by default (1 GiB to give back)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${BUILD_DIR:-$here/../build}
files=${FILES:-8}
size_mib=${SIZE_MIB:-128}
cli=$(realpath "$build/src/cli/quillane-cli")
[ "$(id -u)" -eq 0 ] || { echo "space.sh: needs root to loop-mount its file systems" >&2; exit 1; }
scratch=$(mktemp -d)
mnt=$scratch/mnt
mkdir -p "$mnt"
trap 'umount -l "$mnt" 2>/dev/null || true; rm -rf "$scratch"' EXIT
image_mib=$((files * size_mib * 3 + 400))

# A fresh file system of kind ($1: xfs or ext4) on $mnt with the corpus; its checksums in
# $scratch/sums.
fresh() {
  umount -l "$mnt" 2>/dev/null || true
  rm -f "$scratch/image"
  truncate -s "${image_mib}M" "$scratch/image"
  if [ "$1" = xfs ]; then mkfs.xfs -q -m reflink=1 "$scratch/image"; else mkfs.ext4 -q -F "$scratch/image"; fi
  mount -o loop "$scratch/image" "$mnt"
  mkdir -p "$mnt/originals" "$mnt/copies"
  for i in $(seq 1 "$files"); do
    head -c "$((size_mib << 20))" /dev/urandom >"$mnt/originals/f$i.bin"
    cp --reflink=never "$mnt/originals/f$i.bin" "$mnt/copies/f$i.bin"
  done
  sync
  (cd "$mnt" && find . -name '*.bin' -exec md5sum {} + | sort -k2) >"$scratch/sums"
}
free_bytes() { sync; df -B1 --output=avail "$mnt" | tail -1; }
# Runs one tool ($1: its label, the rest: the command, run in $mnt) and prints its row.
measure() {
  local label=$1
  shift
  local before after start end intact
  before=$(free_bytes)
  start=$(date +%s.%N)
  (cd "$mnt" && "$@") >/dev/null 2>&1 || true
  end=$(date +%s.%N)
  after=$(free_bytes)
  intact=yes
  (cd "$mnt" && find . -name '*.bin' -exec md5sum {} + | sort -k2) | cmp -s - "$scratch/sums" ||
    intact=NO
  printf '| %s | %s | %d | %s |\n' "$label" "$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.2f", b - a }')" \
    "$(((after - before) >> 20))" "$intact"
}
quillane() {  # the originals are a reference, so the scan marks the copies; act joins them
  "$cli" scan --quiet --no-cache --autocheck older --reference "$mnt/originals" \
    --export "$scratch/p.qwpj" "$mnt/copies" && "$cli" act "$scratch/p.qwpj" --action "$1" --yes
}

printf 'Corpus: %d files of %d MiB and a copy of each (%d MiB to give back)\n\n' "$files" \
  "$size_mib" "$((files * size_mib))"
printf '| tool | seconds | MiB freed | every file intact |\n|---|---|---|---|\n'
fresh xfs
measure "quillane clone (XFS)" quillane clone
fresh xfs
measure "jdupes -B (XFS)" jdupes -r -B -q .
fresh ext4
measure "quillane hardlink (ext4)" quillane hardlink
fresh ext4
measure "jdupes -L (ext4)" jdupes -r -L -q .
fresh ext4
measure "rdfind -makehardlinks (ext4)" rdfind -makehardlinks true -outputname "$scratch/results.txt" .
