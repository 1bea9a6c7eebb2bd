#!/usr/bin/env bash
# Installs what is missing, then builds and runs every test, stage by stage:
#   windows   the Windows executable, cross-compiled and linked fully static; its imports checked
#   macos     the universal macOS executable, both halves cross-compiled with Zig and joined; its
#             slices, libraries, code signature, minimum macOS and imports checked (none runs here)
#   release   the Linux executable (its needed libraries and glibc floor checked) and every test
#   wine      the end-to-end tests again, against the Windows executable under Wine
#   portable  the Linux executable started in a bare root of Debian's next release
#   asan      every test in the AddressSanitizer+UndefinedBehaviorSanitizer build
#   tsan      the concurrency tests in the ThreadSanitizer build (only their executables)
# The static libraries of the shipped executables are built once per machine into a cache
# (scripts/build-deps.sh), as are Zig (scripts/zig.sh), Wine's prefix and the bare root. Warnings
# are errors here.
# VORN_PRESETS="release wine" runs some stages only. Needs no git: a source tarball works too.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh tests
# Node.js 20, installed with the npm tools, for the browser and package tests.
export PATH="$PWD/node_modules/.bin:$PATH"
export VORN_WERROR=ON
# Fresh clones in other folders share the compiler cache.
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=true
jobs=$(nproc)
cache=${VORN_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/vorn-streamdeck}
plugin=com.vorn.streamdeck.sdPlugin

echo "== format"
find src tests bench tools fuzz -name '*.cpp' -o -name '*.hpp' | sort |
  xargs -r clang-format-14 --dry-run --Werror

# Wine's prefix, made once per machine; its server kept running while the tests start and end
# plugin processes (a cold start costs seconds, a warm one a tenth of a second).
run_under_wine() {
  export WINEPREFIX=$cache/wine WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  # Wine converts file names and arguments with the locale's character set: UTF-8, as the test
  # folders' names are, also where no locale is set (a bare system has none).
  export LC_ALL=C.UTF-8
  if [ ! -f "$WINEPREFIX/.complete" ]; then
    rm -rf "$WINEPREFIX"
    mkdir -p "$cache"
    wine wineboot -i >/dev/null 2>&1
    wineserver -w
    touch "$WINEPREFIX/.complete"
  fi
  wineserver -p
  local status=0
  ctest --preset wine -j "$jobs" || status=$?
  wineserver -k || true
  return $status
}

# The Linux executable in a bare root: registers and draws a key with nothing else installed.
run_in_bare_root() {
  local root
  root=$(bash scripts/bare-root.sh)
  rm -rf "$root/opt/vorn"
  mkdir -p "$root/opt/vorn"
  (cd build/release && tar --exclude="./$plugin/cache" --exclude="./$plugin/logs" -cf - "$plugin") |
    (cd "$root/opt/vorn" && tar -xpf -)
  VORN_BARE_ROOT=$root ctest --preset portable
}

presets=(windows macos release wine portable asan tsan)
if [ -n "${VORN_PRESETS:-}" ]; then read -r -a presets <<<"$VORN_PRESETS"; fi

for preset in "${presets[@]}"; do
  echo "== $preset"
  case $preset in
    windows)
      bash scripts/configure.sh windows
      cmake --build build/windows -j "$jobs"
      bash tests/package/check_executable.sh windows "build/windows/$plugin/vorn-streamdeck.exe"
      ;;
    macos)
      bash scripts/build-macos.sh
      bash tests/package/check_executable.sh macos "build/macos/$plugin/vorn-streamdeck-mac"
      ;;
    release)
      bash scripts/configure.sh release
      cmake --build build/release -j "$jobs"
      bash tests/package/check_executable.sh linux "build/release/$plugin/vorn-streamdeck"
      ctest --preset release -j "$jobs"
      ;;
    wine) run_under_wine ;;
    portable) run_in_bare_root ;;
    tsan)
      bash scripts/configure.sh tsan
      cmake --build build/tsan -j "$jobs" --target concurrency_tests
      ctest --preset tsan -j "$jobs"
      ;;
    *)
      bash scripts/configure.sh "$preset"
      cmake --build "build/$preset" -j "$jobs"
      ctest --preset "$preset" -j "$jobs"
      ;;
  esac
done
