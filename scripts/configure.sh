#!/usr/bin/env bash
# Configures a build folder from its preset, with the static libraries the shipped builds link:
# the release preset (the Linux executable), the windows preset (the Windows executable, cross
# compiled) and the macos-arm64 and macos-x86_64 presets (the two halves of the macOS executable,
# cross compiled with the Zig of scripts/zig.sh) get the prefix that scripts/build-deps.sh makes
# for their target (built once per machine, then reused); other presets use Debian's libraries.
# Further arguments go to cmake.
#
#   scripts/configure.sh PRESET [CMAKE_ARGUMENT...]
set -euo pipefail
cd "$(dirname "$0")/.."
preset=${1:?usage: scripts/configure.sh PRESET [CMAKE_ARGUMENT...]}
shift

case $preset in
  release) target=linux-x86_64 ;;
  windows) target=windows-x86_64 ;;
  macos-arm64) target=macos-aarch64 ;;
  macos-x86_64) target=macos-x86_64 ;;
  *) target= ;;
esac
if [[ $preset == macos-* ]]; then
  zig_home=$(bash scripts/zig.sh | tail -1)
  set -- "-DVORN_ZIG_HOME=$zig_home" "$@"
  # CMake keeps the compilers a folder was first configured with: a folder configured with
  # another Zig (another version, or another cache) is configured afresh.
  for recorded in "build/$preset"/CMakeFiles/*/CMakeCXXCompiler.cmake; do
    if [ -f "$recorded" ] &&
       ! grep -qxF "set(CMAKE_CXX_COMPILER \"$zig_home/bin/zig-c++\")" "$recorded"; then
      set -- --fresh "$@"
      break
    fi
  done
fi
if [ -n "$target" ]; then
  prefix=$(bash scripts/build-deps.sh "$target" | tail -1)
  set -- "-DCMAKE_PREFIX_PATH=$prefix" "$@"
fi
cmake --preset "$preset" "$@" >/dev/null
