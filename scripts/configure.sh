#!/usr/bin/env bash
# Configures a build folder from its preset, with the static libraries the shipped builds link:
# the release preset (the Linux executable) and the windows preset (the Windows executable, cross
# compiled) get the prefix that scripts/build-deps.sh makes for their target (built once per
# machine, then reused); other presets use Debian's libraries. Further arguments go to cmake.
#
#   scripts/configure.sh PRESET [CMAKE_ARGUMENT...]
set -euo pipefail
cd "$(dirname "$0")/.."
preset=${1:?usage: scripts/configure.sh PRESET [CMAKE_ARGUMENT...]}
shift

case $preset in
  release) target=linux-x86_64 ;;
  windows) target=windows-x86_64 ;;
  *) target= ;;
esac
if [ -n "$target" ]; then
  prefix=$(bash scripts/build-deps.sh "$target" | tail -1)
  set -- "-DCMAKE_PREFIX_PATH=$prefix" "$@"
fi
cmake --preset "$preset" "$@" >/dev/null
