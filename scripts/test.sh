#!/usr/bin/env bash
# Installs what is missing, then builds and runs every test: the release build, the
# AddressSanitizer+UndefinedBehaviorSanitizer build, and the concurrency tests under
# ThreadSanitizer. Warnings are errors here.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
export VORN_WERROR=ON
# Fresh clones in other folders share the compiler cache.
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=true
jobs=$(nproc)

echo "== format"
git ls-files -- 'src/*.cpp' 'src/*.hpp' 'tests/*.cpp' 'tests/*.hpp' 'bench/*.cpp' 'tools/*.cpp' \
    'tools/*.hpp' | xargs -r clang-format --dry-run --Werror

presets=(release asan tsan)
if [ -n "${VORN_PRESETS:-}" ]; then read -r -a presets <<<"$VORN_PRESETS"; fi

for preset in "${presets[@]}"; do
  echo "== $preset"
  cmake --preset "$preset" >/dev/null
  cmake --build "build/$preset" -j "$jobs"
  ctest --preset "$preset" -j "$jobs"
done
