#!/usr/bin/env bash
# Profiles the Linux executable of build/release under callgrind while bench/process_bench drives
# it (its starts, the deck's redraws, then also the flood of web-app updates and the spikes, each
# apart), and writes src/main/hot-code.ld from what ran (scripts/hot-code.py): the linker script
# that puts that code together at the front of the executable's code, in that order, which the
# release link uses. Run it
# again after large changes of the code; names the script no longer finds are skipped, so an old
# file only packs less. Needs valgrind and a release build with the benchmarks:
#
#   bash scripts/configure.sh release && cmake --build build/release
#   bash scripts/hot-code.sh
set -euo pipefail
cd "$(dirname "$0")/.."
build=build/release
plugin=com.vorn.streamdeck.sdPlugin
exe=vorn-streamdeck
command -v valgrind >/dev/null || { echo "hot-code.sh: valgrind is needed" >&2; exit 1; }

layout=src/main/hot-code.ld
work=$(mktemp -d)
cp "$layout" "$work/previous.ld"
# On failure the layout the build had stays.
trap '[ -f "$work/new.ld" ] || cp "$work/previous.ld" "$layout"; rm -rf "$work"' EXIT
# callgrind knows the functions of .text only, not those the layout moves out of it: the build
# that is profiled has none.
printf '/* Being made by scripts/hot-code.sh. */\nSECTIONS\n{\n  .text.run : { }\n}\nINSERT BEFORE .text;\n' \
  >"$layout"
cmake --build "$build" --target "$exe" >/dev/null
# A copy of the plugin folder whose executable runs the real one under callgrind. callgrind
# writes its profile when the plugin ends, which it does when the benchmark's host closes; the
# benchmark may kill the wrapper meanwhile, not callgrind, which it runs as a child.
cp -r "$build/$plugin" "$work/plugin"
rm -rf "$work/plugin/cache" "$work/plugin/logs"
mv "$work/plugin/$exe" "$work/plugin/$exe.real"
mkdir -p "$work/start" "$work/deck" "$work/run"
cat >"$work/plugin/$exe" <<EOF
#!/bin/sh
valgrind --tool=callgrind --callgrind-out-file="\$VORN_PROFILE_DIR/callgrind.%p" \\
  --dump-instr=no --dump-line=no --compress-strings=no --demangle=no \\
  "\$(dirname "\$0")/$exe.real" "\$@" &
wait
EOF
chmod +x "$work/plugin/$exe"

# Measured beside the profiled one, this build's own figures are printed and not used.
profile() {
  local phase=$1
  shift
  (cd "$build" && VORN_PROFILE_DIR="$work/$phase" ./bench/process_bench "$@" \
    --compare "$work/plugin/$exe" >/dev/null)
}
profile start --starts-only --runs 3
profile deck --runs 1 --rounds 20 --quick-rounds 20 --idle-seconds 0 --flood-seconds 0 --spikes 0
profile run --runs 1 --rounds 5 --quick-rounds 5 --idle-seconds 0 --flood-seconds 3
# The profiles are written as the plugins end, after the benchmark may have returned.
wait_for_profiles() {
  for _ in $(seq 1 150); do
    pgrep -f -- "--callgrind-out-file=$work" >/dev/null || return 0
    sleep 0.2
  done
}
wait_for_profiles

python3 scripts/hot-code.py "$build/$plugin/$exe" "$build/$exe.map" \
  --start "$work"/start/callgrind.* --deck "$work"/deck/callgrind.* \
  --run "$work"/run/callgrind.* >"$work/new.ld"
cp "$work/new.ld" "$layout"
cmake --build "$build" --target "$exe" >/dev/null
echo "wrote $layout and linked $build/$plugin/$exe with it"
