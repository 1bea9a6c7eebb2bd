#!/usr/bin/env bash
# Installs what is missing, builds the plugin folder in release and prints where it is.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=true
cmake --preset release >/dev/null
cmake --build build/release -j "$(nproc)"
echo "plugin folder: $PWD/build/release/com.vorn.streamdeck.sdPlugin"
