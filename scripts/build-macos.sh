#!/usr/bin/env bash
# Builds the macOS executable on Debian 12 (as root, it installs what is missing): Zig
# (scripts/zig.sh) and Debian's LLVM tools, the static libraries of both architectures built once
# per machine (scripts/build-deps.sh macos-aarch64, macos-x86_64), then the macos-arm64 and
# macos-x86_64 presets, whose executables llvm-lipo joins into one universal file in
# build/macos/com.vorn.streamdeck.sdPlugin/vorn-streamdeck-mac. The folder's other files are the
# arm64 build's (both builds' must be the same). scripts/package.sh packages it with the others;
# tests/package/check_executable.sh macos checks it.
#
#   scripts/build-macos.sh
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh macos
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=true
plugin=com.vorn.streamdeck.sdPlugin
exe=vorn-streamdeck-mac
for preset in macos-arm64 macos-x86_64; do
  bash scripts/configure.sh "$preset"
  cmake --build "build/$preset" -j "$(nproc)" --target vorn_plugin_files
done

arm64=build/macos-arm64/$plugin
x86_64=build/macos-x86_64/$plugin
if ! differences=$(diff -rq -x cache -x logs -x "$exe" "$arm64" "$x86_64"); then
  echo "build-macos: the two builds' folders hold different files:" >&2
  echo "$differences" >&2
  exit 1
fi
dest=build/macos/$plugin
rm -rf "$dest"
mkdir -p "$dest"
(cd "$arm64" && tar --exclude=./cache --exclude=./logs --exclude="./$exe" -cf - .) |
  (cd "$dest" && tar -xpf -)
# Each slice keeps its own bytes, the arm64 slice's code signature with them.
llvm-lipo-14 -create "$arm64/$exe" "$x86_64/$exe" -output "$dest/$exe"
chmod 755 "$dest/$exe"
echo "plugin folder: $PWD/$dest"
