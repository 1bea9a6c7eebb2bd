#!/usr/bin/env bash
# Makes com.vorn.streamdeck.streamDeckPlugin, the file a player opens to install the plugin: a zip
# whose single top folder is com.vorn.streamdeck.sdPlugin/. With no argument it builds the three
# executables, the Windows one and the universal macOS one (both cross-compiled) and the Linux one,
# and packages them in one folder (scripts/combine-folders.sh): manifest.json names Windows with
# CodePathWin and macOS with CodePathMac, manifest.linux.json Linux with CodePathLin. The folder is
# first checked: every platform its manifests name has its executable there; then validated with
# Elgato's CLI, which must report no error and no warning. The zip is written here rather than
# with the CLI's own pack, which stores every file without its run bit: the executables keep it.
#
#   scripts/package.sh                          builds the three executables, packages into build/
#   scripts/package.sh PLUGIN_FOLDER [OUT_DIR]  packages a built folder (into OUT_DIR, default .)
#
# The plugin's run-time folders (cache/, logs/) are left out.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
name=com.vorn.streamdeck

if [ $# -eq 0 ]; then
  export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=true
  bash "$root/scripts/setup.sh" deps macos
  for preset in windows release; do
    bash "$root/scripts/configure.sh" "$preset"
    cmake --build "$root/build/$preset" --target vorn_plugin_files
  done
  bash "$root/scripts/build-macos.sh" >/dev/null
  folder=$root/build/package/$name.sdPlugin
  bash "$root/scripts/combine-folders.sh" "$root/build/windows/$name.sdPlugin" \
    "$root/build/macos/$name.sdPlugin" "$root/build/release/$name.sdPlugin" "$folder" >/dev/null
  out=$root/build
else
  folder=$1
  out=${2:-.}
fi

if [ ! -f "$folder/manifest.json" ]; then
  echo "package: no plugin folder at $folder" >&2
  exit 1
fi
# The CLI runs on the Node.js 20 installed with it.
export PATH="$root/node_modules/.bin:$PATH"
cli=$root/node_modules/.bin/streamdeck
if [ ! -x "$cli" ]; then
  echo "package: Elgato's CLI is missing; run scripts/setup.sh" >&2
  exit 1
fi

# Each platform that a manifest names has its executable in the folder, runnable: a folder built
# for one platform alone is no package for the others.
if ! python3 - "$folder" <<'EOF'
import json, os, sys

folder = sys.argv[1]
manifest = json.load(open(os.path.join(folder, "manifest.json")))
keys = {"windows": "CodePathWin", "mac": "CodePathMac", "linux": "CodePathLin"}
problems = []
def check(platform, data):
    key = keys.get(platform, "CodePath")
    executable = data.get(key)
    if not executable:
        problems.append(f"{platform} is named, but {key} is not")
    elif not os.path.isfile(os.path.join(folder, executable)):
        problems.append(f"{platform} is named, but its executable {executable} is missing")
    elif not os.access(os.path.join(folder, executable), os.X_OK):
        problems.append(f"{executable} has no run bit")
for entry in manifest.get("OS", []):
    check(entry.get("Platform"), manifest)
linux = os.path.join(folder, "manifest.linux.json")
if os.path.isfile(linux):
    for entry in json.load(open(linux)).get("OS", []):
        check(entry.get("Platform"), json.load(open(linux)))
for problem in problems:
    print(f"package: {problem}", file=sys.stderr)
sys.exit(1 if problems else 0)
EOF
then
  echo "package: the plugin folder does not hold the executables its manifests name" >&2
  exit 1
fi

stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
mkdir "$stage/$name.sdPlugin"
(cd "$folder" && tar --exclude=./cache --exclude=./logs -cf - .) |
  (cd "$stage/$name.sdPlugin" && tar -xpf -)

# The CLI exits 0 on warnings; a warning fails here too.
if ! report=$("$cli" validate --no-update-check "$stage/$name.sdPlugin" 2>&1) ||
   grep -qiE 'warning|error' <<<"$report"; then
  echo "$report" >&2
  echo "package: the plugin folder does not validate" >&2
  exit 1
fi

mkdir -p "$out"
target=$(cd "$out" && pwd)/$name.streamDeckPlugin
python3 - "$stage" "$name.sdPlugin" "$target.partial" <<'EOF'
import os, stat, sys, zipfile

stage, top, target = sys.argv[1:]
with zipfile.ZipFile(target, "w", zipfile.ZIP_DEFLATED) as archive:
    for folder, subfolders, files in os.walk(os.path.join(stage, top)):
        subfolders.sort()
        relative = os.path.relpath(folder, stage)
        entry = zipfile.ZipInfo.from_file(folder, relative)
        entry.external_attr = (stat.S_IFDIR | 0o755) << 16 | 0x10
        archive.writestr(entry, b"")
        for file in sorted(files):
            path = os.path.join(folder, file)
            entry = zipfile.ZipInfo.from_file(path, os.path.join(relative, file))
            mode = 0o755 if os.stat(path).st_mode & 0o111 else 0o644
            entry.external_attr = (stat.S_IFREG | mode) << 16
            entry.compress_type = zipfile.ZIP_DEFLATED
            with open(path, "rb") as data:
                archive.writestr(entry, data.read())
EOF
mv "$target.partial" "$target"
echo "package: $target"
