#!/usr/bin/env bash
# Installs the Zig pinned in scripts/zig-requirements.txt into the project's cache, once, and
# prints the folder it lives in as the last line of standard output. The macOS builds compile
# and link with it (cmake/toolchains/zig-macos.cmake, scripts/build-deps.sh macos-*): Zig brings
# macOS's C headers, its libSystem stub, libc++ and the linker, and needs no Apple SDK.
#
#   home=$(bash scripts/zig.sh | tail -1)
#
# The folder is ${XDG_CACHE_HOME:-~/.cache}/vorn-streamdeck/zig-<version> and holds the package
# as pip installs it (ziglang/zig, ziglang/lib) and bin/, the programs the builds call:
#   zig-cc, zig-c++   `zig cc` and `zig c++`: a C and a C++ compiler that take a -target;
# each sets Zig's caches into <cache>/zig-cache unless ZIG_GLOBAL_CACHE_DIR and
# ZIG_LOCAL_CACHE_DIR are set already (they grow to more than 1 GB). Nothing is installed
# outside the folder; pip only downloads the wheel, checked against the SHA-256 of the
# requirements file. Needs python3 with pip (scripts/setup.sh macos).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
requirements=$root/scripts/zig-requirements.txt
version=$(sed -n 's/^ziglang==\([^ ]*\).*/\1/p' "$requirements")
[ -n "$version" ] || { echo "zig: no ziglang== line in $requirements" >&2; exit 1; }
cache=${XDG_CACHE_HOME:-$HOME/.cache}/vorn-streamdeck
home=$cache/zig-$version

# The wrappers carry what makes a folder complete: written last, checked first.
if [ -x "$home/bin/zig-c++" ] && cmp -s "$requirements" "$home/requirements.txt"; then
  echo "$home"
  exit 0
fi

mkdir -p "$cache"
exec 9>"$home.lock"
flock 9
if [ -x "$home/bin/zig-c++" ] && cmp -s "$requirements" "$home/requirements.txt"; then
  echo "$home"
  exit 0
fi
python3 -m pip --version >/dev/null 2>&1 || {
  echo "zig: python3 has no pip; run scripts/setup.sh macos as root" >&2
  exit 1
}

echo "zig: installing Zig $version into $home" >&2
scratch=$(mktemp -d "$cache/zig-install.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
# --target installs into the folder alone (pip then neither reads nor changes any Python
# environment); --require-hashes refuses a wheel whose hash the requirements file lacks.
python3 -m pip install --quiet --disable-pip-version-check --root-user-action=ignore --no-deps --no-compile \
  --only-binary=:all: --require-hashes --target "$scratch/home" -r "$requirements" >&2
zig=$home/ziglang/zig
[ -x "$scratch/home/ziglang/zig" ] || { echo "zig: the wheel holds no ziglang/zig" >&2; exit 1; }
installed=$("$scratch/home/ziglang/zig" version)
[ "$installed" = "$version" ] || { echo "zig: the wheel's Zig says $installed" >&2; exit 1; }
# pip's own launcher is not used (it runs the package through Python).
rm -rf "$scratch/home/bin"
mkdir "$scratch/home/bin"

zig_cache=$cache/zig-cache
wrapper() { # NAME LINE...: a program of bin/ whose last line runs Zig
  local name=$1
  shift
  {
    echo '#!/bin/sh'
    echo "# Written by scripts/zig.sh for Zig $version."
    echo ": \"\${ZIG_GLOBAL_CACHE_DIR:=$zig_cache/global}\""
    echo ": \"\${ZIG_LOCAL_CACHE_DIR:=$zig_cache/local}\""
    echo 'export ZIG_GLOBAL_CACHE_DIR ZIG_LOCAL_CACHE_DIR'
    printf '%s\n' "$@"
  } >"$scratch/home/bin/$name"
  chmod 755 "$scratch/home/bin/$name"
}
wrapper zig-cc "exec '$zig' cc \"\$@\""
wrapper zig-c++ "exec '$zig' c++ \"\$@\""
cp "$requirements" "$scratch/home/requirements.txt"

rm -rf "$home"
mv "$scratch/home" "$home"
echo "zig: Zig $version in $home" >&2
echo "$home"
