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
# each sets Zig's caches into ${XDG_CACHE_HOME:-~/.cache}/vorn-streamdeck/zig-cache unless
# ZIG_GLOBAL_CACHE_DIR and ZIG_LOCAL_CACHE_DIR are set already (they grow to more than 1 GB).
# Nothing is installed outside the folder; pip only downloads the wheel, checked against the
# SHA-256 of the requirements file. A later run checks the folder and returns at once; it
# rewrites the wrappers when this script writes them otherwise. Needs python3 with pip
# (scripts/setup.sh macos).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
requirements=$root/scripts/zig-requirements.txt
version=$(sed -n 's/^ziglang==\([^ ]*\).*/\1/p' "$requirements")
[ -n "$version" ] || { echo "zig: no ziglang== line in $requirements" >&2; exit 1; }
cache=${XDG_CACHE_HOME:-$HOME/.cache}/vorn-streamdeck
home=$cache/zig-$version
zig=$home/ziglang/zig
zig_cache=$cache/zig-cache

# wrapper NAME COMMAND: the text of bin/NAME, which runs `zig COMMAND` with the caches set.
wrapper() {
  cat <<WRAPPER
#!/bin/sh
# Written by scripts/zig.sh for Zig $version: zig $1 with Zig's caches in the project's cache.
: "\${ZIG_GLOBAL_CACHE_DIR:=$zig_cache/global}"
: "\${ZIG_LOCAL_CACHE_DIR:=$zig_cache/local}"
export ZIG_GLOBAL_CACHE_DIR ZIG_LOCAL_CACHE_DIR
# Asked for its version, Zig's compiler also writes an empty a.o into the working folder (the
# build tools ask from the folder they were started in): it is asked in a folder of its own.
case " \$* " in
  *" --version "*)
    folder=\$(mktemp -d)
    status=0
    (cd "\$folder" && '$zig' $1 "\$@") || status=\$?
    rm -rf "\$folder"
    exit \$status
    ;;
esac
exec '$zig' $1 "\$@"
WRAPPER
}
# ready: Zig of the pinned version and its wrappers as this script writes them are in place.
ready() {
  [ "$("$zig" version 2>/dev/null)" = "$version" ] && cmp -s "$requirements" "$home/requirements.txt" &&
    cmp -s <(wrapper cc) "$home/bin/zig-cc" && cmp -s <(wrapper c++) "$home/bin/zig-c++"
}

if ready; then
  echo "$home"
  exit 0
fi
mkdir -p "$cache"
exec 9>"$home.lock"
flock 9

if ! { [ "$("$zig" version 2>/dev/null)" = "$version" ] &&
       cmp -s "$requirements" "$home/requirements.txt"; }; then
  python3 -m pip --version >/dev/null 2>&1 || {
    echo "zig: python3 has no pip; run scripts/setup.sh macos as root" >&2
    exit 1
  }
  echo "zig: installing Zig $version into $home" >&2
  scratch=$(mktemp -d "$cache/zig-install.XXXXXX")
  trap 'rm -rf "$scratch"' EXIT
  # --target installs into the folder alone (pip then neither reads nor changes any Python
  # environment); --require-hashes refuses a wheel whose hash the requirements file lacks.
  python3 -m pip install --quiet --disable-pip-version-check --root-user-action=ignore \
    --no-deps --no-compile --only-binary=:all: --require-hashes --target "$scratch/home" \
    -r "$requirements" >&2
  installed=$("$scratch/home/ziglang/zig" version 2>/dev/null || true)
  [ "$installed" = "$version" ] || { echo "zig: the wheel's Zig says '$installed'" >&2; exit 1; }
  # pip's own launcher is not used (it runs the package through Python).
  rm -rf "$scratch/home/bin"
  mkdir "$scratch/home/bin"
  cp "$requirements" "$scratch/home/requirements.txt"
  rm -rf "$home"
  mv "$scratch/home" "$home"
fi

# The wrappers, rewritten only when their text changed (a compiler cache notes their times).
for tool in cc c++; do
  if ! cmp -s <(wrapper "$tool") "$home/bin/zig-$tool"; then
    wrapper "$tool" >"$home/bin/zig-$tool.new"
    chmod 755 "$home/bin/zig-$tool.new"
    mv "$home/bin/zig-$tool.new" "$home/bin/zig-$tool"
  fi
done
ready || { echo "zig: $home is not complete after its install" >&2; exit 1; }
echo "$home"
