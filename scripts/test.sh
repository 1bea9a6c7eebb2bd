#!/usr/bin/env bash
# Installs what is missing, then builds and runs every test: the release build, the
# AddressSanitizer+UndefinedBehaviorSanitizer build, and the concurrency tests under
# ThreadSanitizer (that build compiles only their executables). Warnings are errors here.
# Needs no git: a source tarball works too.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh tests
# Node.js 20, installed with the npm tools, for the browser and package tests.
export PATH="$PWD/node_modules/.bin:$PATH"
export VORN_WERROR=ON
# Fresh clones in other folders share the compiler cache.
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=true
jobs=$(nproc)

echo "== format"
find src tests bench tools fuzz -name '*.cpp' -o -name '*.hpp' | sort |
  xargs -r clang-format-14 --dry-run --Werror

presets=(release asan tsan)
if [ -n "${VORN_PRESETS:-}" ]; then read -r -a presets <<<"$VORN_PRESETS"; fi

for preset in "${presets[@]}"; do
  echo "== $preset"
  cmake --preset "$preset" >/dev/null
  if [ "$preset" = tsan ]; then
    cmake --build "build/$preset" -j "$jobs" --target concurrency_tests
  else
    cmake --build "build/$preset" -j "$jobs"
  fi
  ctest --preset "$preset" -j "$jobs"
done
