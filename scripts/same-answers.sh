#!/usr/bin/env bash
# Scans one tree of duplicates with the Linux command line and with quillane-cli.exe under Wine
# and checks that both give the same groups, numbers, member order and marks (paths aside), and
# that the Windows export spells paths the Windows way. Given quillane.exe too, the window's
# unattended scan under Wine must export the same groups as the Linux command line.
# Usage: scripts/same-answers.sh LINUX_CLI WINDOWS_CLI_EXE [WINDOWS_WINDOW_EXE]
set -euo pipefail
# The tree lies on a tmpfs of a private mount namespace (see below).
if [ -z "${QUILLANE_ANSWERS_NAMESPACE:-}" ]; then
  export QUILLANE_ANSWERS_NAMESPACE=1
  if unshare --mount --propagation private true 2>/dev/null; then
    exec unshare --mount --propagation private "$0" "$@"
  elif unshare --map-root-user --mount true 2>/dev/null; then
    exec unshare --map-root-user --mount "$0" "$@"
  fi
  echo "same answers: skipped: no private mount namespace to put a tmpfs in"
  exit 0
fi
linux_cli=$(realpath "${1:?Linux quillane-cli}")
windows_cli=$(realpath "${2:?quillane-cli.exe}")
windows_window=${3:+$(realpath "$3")}
scratch=$(mktemp -d)
trap 'wineserver -k >/dev/null 2>&1 || true; rm -rf "$scratch"' EXIT
export WINEPREFIX="$scratch/prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" DISPLAY=
export XDG_DATA_HOME="$scratch/data" XDG_CONFIG_HOME="$scratch/config" XDG_CACHE_HOME="$scratch/cache"
mkdir -p "$XDG_DATA_HOME" "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME"
wineboot --init >/dev/null 2>&1
# No display: the window's own platform draws through Wine's null graphics driver.
wine reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f >/dev/null 2>&1

# A tmpfs lists a folder's entries newest first: a tree made in the reverse of the order Wine
# lists them in (names compared in upper case) is walked alike by both systems.
tree="$scratch/tree"
mkdir "$tree"
mount -t tmpfs -o size=64m quillane-answers "$tree"
trap 'wineserver -k >/dev/null 2>&1 || true; umount "$tree"; rm -rf "$scratch"' EXIT
python3 - "$tree" <<'PY'
import os, random, sys
root = sys.argv[1]
rng = random.Random(7)
folders = ["Photos", "Photos/2010", "Photos/2010/Trip", "Backup", "Backup/old copy", "Music",
           "Music/\u00c9t\u00e9", "docs"]
names = ["a.jpg", "b.jpg", "IMG_0001.JPG", "IMG_0001 (copy).JPG", "notes.txt", "report final.doc",
         "song.mp3", "caf\u00e9.txt", "-dash.bin", "x"]
contents = [bytes(rng.getrandbits(8) for _ in range(n)) for n in (1, 10, 100, 4096, 70000, 70000)]
similar = bytearray(rng.getrandbits(8) for _ in range(40000))
files = {}
for i, folder in enumerate([""] + folders):
    for j, name in enumerate(names):
        data = contents[(i * 3 + j) % len(contents)] if (i + j) % 3 else bytes([i, j]) * (i + j + 1)
        if name == "x":  # nearly equal content for the similar-content method
            changed = bytearray(similar)
            changed[i * 97 % len(changed)] ^= 0xFF
            data = bytes(changed)
        files[os.path.join(folder, name)] = data
entries = {}
for path in list(files) + folders:
    entries.setdefault(os.path.dirname(path), []).append(path)
def make(folder):
    children = sorted(entries.get(folder, []),
                      key=lambda p: os.path.basename(p).upper().encode("utf-16-be"), reverse=True)
    for child in children:
        if child in files:
            with open(os.path.join(root, child), "wb") as f:
                f.write(files[child])
        else:
            os.mkdir(os.path.join(root, child))
    for child in children:
        if child not in files:
            make(child)
make("")
PY

windows_tree="Z:$(printf '%s' "$tree" | tr '/' '\\')"
status=0
# run_below SUB LABEL OPTIONS...: both scan the tree's folder SUB ("" for the whole tree).
run_below() {
  local sub=$1 label=$2 windows_sub=${1//\//\\}
  shift 2
  # (A scan that fails shows as an answer that differs.)
  { "$linux_cli" scan --quiet "$@" "$tree${sub:+/$sub}" 2>/dev/null || true; } |
    sed "s|$tree/|ROOT/|g" > "$scratch/linux.txt"
  { wine "$windows_cli" scan --quiet "$@" "$windows_tree${sub:+\\$windows_sub}" 2>/dev/null || true; } |
    tr -d '\r' | tr '\\' '/' | sed "s|Z:$tree/|ROOT/|g" > "$scratch/windows.txt"
  if [ ! -s "$scratch/linux.txt" ]; then
    echo "same answers: $label: the Linux scan found nothing"
    status=1
  elif ! diff -u "$scratch/linux.txt" "$scratch/windows.txt"; then
    echo "same answers: $label: the Windows build answers differently"
    status=1
  else
    echo "same answers: $label: $(grep -c '^Group' "$scratch/linux.txt") groups alike"
  fi
}
run_both() { run_below "" "$@"; }
run_both "equal content" --autocheck older
run_both "equal content by folder" --sort folder --autocheck newer
run_both "equal content by name" --sort name:desc --autocheck shorter-path --keep-words copy
run_both "equal sizes" --method size --sort size:desc --autocheck longer-name
# (Sorting by name is left out: each system orders names its own way; Windows' word sort
# passes over hyphens.)
run_both "similar names" --method names --similarity 80
run_both "similar content" --method similar --similarity 90 --sort folder
# A folder named with a letter beyond ASCII reaches the scan intact (argv on Windows is not UTF-8).
run_below "Music/Été" "a folder named beyond ASCII" --method size

# The export's Windows form: backslashes, folders ending with one.
wine "$windows_cli" scan --quiet "$windows_tree" --export "$windows_tree\\out.csv" >/dev/null 2>&1
if tail -n +2 "$tree/out.csv" | cut -d, -f4 | grep -qv '^Z:\\.*\\$' || grep -q / <(tail -n +2 "$tree/out.csv" | cut -d, -f4); then
  echo "same answers: the CSV export does not spell folders the Windows way:"
  head -3 "$tree/out.csv"
  status=1
else
  echo "same answers: the CSV export spells folders the Windows way"
fi

# The window: "quillane.exe --scan FOLDER -exp LIST -s" scans, exports and ends by itself. Its
# folder's name holds a letter beyond ASCII, which must reach the scan intact.
if [ -n "$windows_window" ]; then
  "$linux_cli" scan --quiet "$tree/Music/Été" "$tree/docs" --export "$scratch/linux.csv" >/dev/null 2>&1
  timeout 300 wine "$windows_window" --scan "$windows_tree\Music\Été" "$windows_tree\docs" \
    -exp "$windows_tree\window.csv" -s >/dev/null 2>&1 || true
  # Groups and members alike: the first three columns (group, name, size) and the folder.
  shape() { tail -n +2 "$1" | tr -d '\r' | tr '\\' '/' | sed "s|Z:$tree/|ROOT/|g; s|$tree/|ROOT/|g" | cut -d, -f1-4; }
  if [ ! -s "$tree/window.csv" ]; then
    echo "same answers: quillane.exe --scan wrote no export"
    status=1
  elif ! diff -u <(shape "$scratch/linux.csv") <(shape "$tree/window.csv"); then
    echo "same answers: the window's scan under Wine answers differently"
    status=1
  else
    echo "same answers: the window's scan under Wine: $(shape "$tree/window.csv" | wc -l) files alike"
  fi
fi
exit $status
