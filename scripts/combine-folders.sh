#!/usr/bin/env bash
# Makes one plugin folder of the Windows and the Linux builds' folders: the Windows folder (its
# manifest.json names Windows alone, with CodePathWin) with the Linux executable and its
# manifest.linux.json (CodePathLin, Linux) beside. Every other file must be the same in both
# folders: both builds come from the same sources. Run-time folders (cache/, logs/) stay out.
#
#   scripts/combine-folders.sh WINDOWS_FOLDER LINUX_FOLDER DEST
set -euo pipefail
windows=${1:?usage: combine-folders.sh WINDOWS_FOLDER LINUX_FOLDER DEST}
linux=${2:?usage: combine-folders.sh WINDOWS_FOLDER LINUX_FOLDER DEST}
dest=${3:?usage: combine-folders.sh WINDOWS_FOLDER LINUX_FOLDER DEST}

member() {  # member FILE NAME: the text member NAME of the JSON file FILE
  python3 -c 'import json, sys; print(json.load(open(sys.argv[1])).get(sys.argv[2], ""))' "$1" "$2"
}
windows_exe=$(member "$windows/manifest.json" CodePathWin)
if [ -z "$windows_exe" ] || [ ! -f "$windows/$windows_exe" ]; then
  echo "combine: $windows is not a folder of the Windows build (no CodePathWin executable)" >&2
  exit 1
fi
if [ ! -f "$linux/manifest.linux.json" ]; then
  echo "combine: $linux is not a folder of the Linux build (no manifest.linux.json)" >&2
  exit 1
fi
linux_exe=$(member "$linux/manifest.linux.json" CodePathLin)
if [ -z "$linux_exe" ] || [ ! -x "$linux/$linux_exe" ]; then
  echo "combine: the Linux executable named by manifest.linux.json is missing from $linux" >&2
  exit 1
fi

# Compared by name at any depth: no other file of the folder has one of these names.
skip=(-x cache -x logs -x "$windows_exe" -x "$linux_exe" -x manifest.json -x manifest.linux.json)
if ! differences=$(diff -rq "${skip[@]}" "$windows" "$linux"); then
  echo "combine: the two folders hold different files:" >&2
  echo "$differences" >&2
  exit 1
fi

rm -rf "$dest"
mkdir -p "$dest"
(cd "$windows" && tar --exclude=./cache --exclude=./logs -cf - .) | (cd "$dest" && tar -xpf -)
cp -p "$linux/$linux_exe" "$dest/$linux_exe"
cp -p "$linux/manifest.linux.json" "$dest/manifest.linux.json"
echo "combine: $dest"
