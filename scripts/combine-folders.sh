#!/usr/bin/env bash
# Makes one plugin folder of the builds' folders, each known by its manifests: a Windows build's
# manifest.json names Windows alone (CodePathWin), a macOS build's names macOS alone
# (CodePathMac), a Linux build's folder holds manifest.linux.json (CodePathLin, Linux). The
# result holds every build's executable; its manifest.json names Windows and macOS, each with its
# code path and OS entry, as the builds' manifests give them (CodePath stays the Windows build's),
# and manifest.linux.json comes from the Linux build. At most one folder a platform, one of them
# Windows or macOS. Every other file must be the same in all folders, and every other member of
# the manifests the same: the builds come from the same sources. Run-time folders (cache/,
# logs/) stay out.
#
#   scripts/combine-folders.sh FOLDER... DEST
#   scripts/combine-folders.sh build/windows/X build/macos/X build/release/X build/package/X
set -euo pipefail
usage="usage: combine-folders.sh FOLDER... DEST"
[ $# -ge 3 ] || { echo "$usage" >&2; exit 2; }
folders=("${@:1:$#-1}")
dest=${!#}

# The platform of each folder and its executable, one "platform executable folder" a line; the
# JSON files themselves are read and joined by the Python below.
if ! plan=$(python3 - "${folders[@]}" <<'EOF'
import json, os, sys

found = {}
for folder in sys.argv[1:]:
    manifest = os.path.join(folder, "manifest.json")
    linux = os.path.join(folder, "manifest.linux.json")
    if os.path.isfile(linux):
        platform, executable = "linux", json.load(open(linux)).get("CodePathLin", "")
    elif os.path.isfile(manifest):
        data = json.load(open(manifest))
        platforms = [entry.get("Platform") for entry in data.get("OS", [])]
        key = {"windows": "CodePathWin", "mac": "CodePathMac"}.get(platforms[0]) if len(platforms) == 1 else None
        if not key or key not in data:
            sys.exit(f"combine: {folder} is no folder of one build (its manifest names {platforms})")
        platform, executable = platforms[0], data[key]
    else:
        sys.exit(f"combine: {folder} holds no manifest.json")
    if platform in found:
        sys.exit(f"combine: two {platform} folders: {found[platform][1]} and {folder}")
    if not executable or not os.path.isfile(os.path.join(folder, executable)):
        sys.exit(f"combine: the {platform} executable named by {folder}'s manifest is missing")
    if platform != "windows" and not os.access(os.path.join(folder, executable), os.X_OK):
        sys.exit(f"combine: the {platform} executable {executable} has no run bit")
    found[platform] = (executable, folder)
if "windows" not in found and "mac" not in found:
    sys.exit("combine: no Windows or macOS folder, whose manifest.json the package needs")
for platform, (executable, folder) in found.items():
    print(platform, executable, folder)
EOF
); then
  exit 1
fi

skip=(-x cache -x logs -x manifest.json -x manifest.linux.json)
while read -r platform executable folder; do skip+=(-x "$executable"); done <<<"$plan"
first=
while read -r platform executable folder; do
  if [ -z "$first" ]; then
    first=$folder
  elif ! differences=$(diff -rq "${skip[@]}" "$first" "$folder"); then
    echo "combine: the folders hold different files:" >&2
    echo "$differences" >&2
    exit 1
  fi
done <<<"$plan"

# The base: the Windows folder, else the macOS one.
base=$(awk '$1 == "windows" { print $3; exit }' <<<"$plan")
[ -n "$base" ] || base=$(awk '$1 == "mac" { print $3 }' <<<"$plan")
rm -rf "$dest"
mkdir -p "$dest"
(cd "$base" && tar --exclude=./cache --exclude=./logs -cf - .) | (cd "$dest" && tar -xpf -)
while read -r platform executable folder; do
  cp -p "$folder/$executable" "$dest/$executable"
  if [ "$platform" = linux ]; then cp -p "$folder/manifest.linux.json" "$dest/manifest.linux.json"; fi
done <<<"$plan"

# One manifest.json naming Windows and macOS: the base's, with the other's code path and OS entry.
windows=$(awk '$1 == "windows" { print $3 }' <<<"$plan")
mac=$(awk '$1 == "mac" { print $3 }' <<<"$plan")
if [ -n "$windows" ] && [ -n "$mac" ]; then
  python3 - "$windows/manifest.json" "$mac/manifest.json" "$dest/manifest.json" <<'EOF'
import json, sys

windows, mac = (json.load(open(path, encoding="utf-8")) for path in sys.argv[1:3])
own = {"CodePath", "CodePathWin", "CodePathMac", "OS"}
if {k: v for k, v in windows.items() if k not in own} != {k: v for k, v in mac.items() if k not in own}:
    sys.exit("combine: the Windows and macOS manifests differ in more than their platform")
joined = {}
for key, value in windows.items():
    if key == "CodePathWin":
        joined["CodePathMac"] = mac["CodePathMac"]
    joined[key] = value
joined["OS"] = mac["OS"] + windows["OS"]
with open(sys.argv[3], "w", encoding="utf-8") as out:
    json.dump(joined, out, indent=2, ensure_ascii=False)
    out.write("\n")
EOF
fi
echo "combine: $dest"
