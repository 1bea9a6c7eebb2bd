#!/usr/bin/env bash
# Builds the Windows executable on Debian 12 (as root, it installs what is missing): the
# MinGW-w64 cross compiler, the static libraries built once per machine (scripts/build-deps.sh),
# then the windows preset's plugin folder, build/windows/com.vorn.streamdeck.sdPlugin/, holding
# vorn-streamdeck.exe. scripts/package.sh makes the installable file of it and the Linux build.
#
#   scripts/build-windows.sh
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh deps
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=true
bash scripts/configure.sh windows
cmake --build build/windows -j "$(nproc)" --target vorn_plugin_files
echo "plugin folder: $PWD/build/windows/com.vorn.streamdeck.sdPlugin"
