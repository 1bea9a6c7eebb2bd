#!/usr/bin/env bash
# Installs what is missing, builds the plugin and the deck simulator (release, only those), and
# starts the simulator: it runs the plugin as the Stream Deck application does and prints the
# address of a page that shows the deck live. Arguments go to vorn-deck, for example
#   bash scripts/run.sh --screenshot deck.png   # render the page headless once, then exit
#   bash scripts/run.sh --port 8080 --reset
set -euo pipefail
caller=$PWD
cd "$(dirname "$0")/.."
root=$PWD

# The screenshot drives Chromium through Node; the page itself opens in any browser.
parts=()
for arg in "$@"; do
  if [ "$arg" = --screenshot ]; then parts=(screenshot); fi
done
bash scripts/setup.sh deps "${parts[@]}"
# The screenshot's Node.js 20, installed with the npm tools.
export PATH="$root/node_modules/.bin:$PATH"
export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=true
# The plugin as it ships, with its static libraries (built once per machine). Tests and
# benchmarks are neither configured nor built here (the test command turns them on again in the
# same build folder).
bash scripts/configure.sh release -DVORN_BUILD_TESTS=OFF -DVORN_BUILD_BENCH=OFF
cmake --build build/release -j "$(nproc)" --target vorn_plugin_files vorn-deck
echo "plugin folder: $root/build/release/com.vorn.streamdeck.sdPlugin"

# Relative paths in the arguments are the caller's.
cd "$caller"
exec "$root/build/release/tools/vorn-deck/vorn-deck" "$@"
