#!/usr/bin/env bash
# Builds the libraries that the plugin's package links statically, from Debian 12's own source
# packages (Debian's patches applied), into one install prefix per target, and prints that
# prefix's absolute path as the last line of standard output; progress goes to standard error,
# the build's output to a log in <cache>/logs.
#
#   prefix=$(bash scripts/build-deps.sh linux-x86_64 | tail -1)
#   prefix=$(bash scripts/build-deps.sh windows-x86_64 | tail -1)
#   prefix=$(bash scripts/build-deps.sh macos-aarch64 | tail -1)     # and macos-x86_64
#
# linux-x86_64, native (-O2 -fPIC -ffunction-sections -fdata-sections), builds:
#   OpenSSL   Debian's static libcrypto reads its configuration and certificates from
#             /usr/lib/ssl, a folder only Debian and Ubuntu have; this one uses /etc/ssl.
#   FreeType  Debian's static library needs brotli, bzip2 and libpng besides zlib.
#   HarfBuzz  Debian ships no static library; this one has FreeType and no GLib.
#   libspng   Debian ships no static library.
# and takes Debian's own static zlib, libdeflate, pixman, TurboJPEG and libwebp, which need
# nothing but the C library: <prefix>/lib holds links to them, so that a link against the prefix
# takes them rather than their shared libraries.
# windows-x86_64, cross-built with Debian's MinGW-w64 GCC (POSIX threads), builds all of
# OpenSSL, FreeType, HarfBuzz, libspng, libjpeg-turbo (TurboJPEG), libwebp, pixman and libdeflate:
# Debian has MinGW-w64 packages of zlib only, whose static libz.a is copied into the prefix.
# macos-aarch64 and macos-x86_64, cross-built with Zig (scripts/zig.sh,
# cmake/toolchains/zig-macos.cmake) for the oldest macOS of cmake/macos.cmake, build all of these
# and zlib too (macOS has a zlib of its own, but not in libSystem, the one library the executable
# may load), each with its SIMD code.
#
# Only the features the plugin uses are built: HarfBuzz with FreeType and without GLib, ICU,
# graphite, Cairo or the Windows font APIs; FreeType with zlib only; OpenSSL's libraries without
# engines, loadable modules or the automatic loading of its configuration file, and with only the
# protocols and algorithms of a TLS client of today's web hosts.
#
# The prefix is <cache>/<target>-<key>, <cache> being $VORN_DEPS_CACHE, else
# ${XDG_CACHE_HOME:-~/.cache}/vorn-streamdeck/deps. The key is a hash of this script, the
# target's toolchain files (the Windows one for Linux), Zig's version for macOS and the
# compilers' versions: a run with the same key, from any clone, returns the finished prefix at
# once. A prefix is built in a scratch folder and moved into place only when complete. The source
# packages are kept in <cache>/downloads.
#
# The source packages come from the source entries of this machine's own Debian archive, derived
# from its apt sources into a private apt configuration in <cache>/apt; the system's apt setup
# is left as it is. Packages: scripts/setup.sh deps (and macos for the macOS targets).
set -euo pipefail
# The whole script is one block, read before any of it runs: a checkout that changes this file
# meanwhile does not change a running build.
{

# Debian 12's source packages, by exact version: the newest whose .dsc, upstream and Debian
# files the archive all holds. The third column is "orig" for a package whose Debian diff the
# archive lacks (pixman_0.42.2-1.diff.gz, its only version in Debian 12): it is built from the
# upstream tarball alone, checked against the .dsc's SHA-256.
sources="
openssl        3.0.20-1~deb12u2
freetype       2.12.1+dfsg-5+deb12u4
harfbuzz       6.0.0+dfsg-3
libspng        0.7.3-3
libjpeg-turbo  1:2.1.5-2
libwebp        1.2.4-0.2+deb12u1
pixman         0.42.2-1            orig
libdeflate     1.14-1
zlib           1:1.2.13.dfsg-1+deb12u1
"

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
target=${1:-}
case $target in
  linux-x86_64 | windows-x86_64 | macos-aarch64 | macos-x86_64) ;;
  *)
    echo "usage: $0 linux-x86_64|windows-x86_64|macos-aarch64|macos-x86_64" >&2
    exit 2
    ;;
esac

say() { echo "build-deps: $*" >&2; }
die() {
  say "$*"
  exit 1
}

toolchain=$root/cmake/toolchains/mingw-w64-x86_64.cmake
tools=()
setup_parts=deps
case $target in
  windows-x86_64)
    triplet=x86_64-w64-mingw32
    cc=$triplet-gcc-posix
    cxx=$triplet-g++-posix
    mingw_root=/usr/$triplet
    tools=("$cc" "$cxx")
    ;;
  macos-*)
    toolchain=$root/cmake/toolchains/zig-macos.cmake
    zig_home=$(bash "$root/scripts/zig.sh" | tail -1)
    arch=${target#macos-}
    macos_minimum=$(sed -n 's/^set(VORN_MACOS_MINIMUM \([0-9.]*\))$/\1/p' "$root/cmake/macos.cmake")
    [ -n "$macos_minimum" ] || die "no VORN_MACOS_MINIMUM in cmake/macos.cmake"
    zig_target=$arch-macos.$macos_minimum
    # Zig's compilers with their target: one word for the tools that run them through a shell.
    cc="$zig_home/bin/zig-cc -target $zig_target"
    cxx="$zig_home/bin/zig-c++ -target $zig_target"
    tools=("$zig_home/bin/zig-cc" "$zig_home/bin/zig-c++" llvm-ar-14 llvm-ranlib-14)
    setup_parts="deps macos"
    ;;
  *)
    cc=gcc
    cxx=g++
    tools=("$cc" "$cxx")
    ;;
esac
[ "$target" = macos-x86_64 ] && tools+=(nasm)
for tool in "${tools[@]}" cmake meson ninja make perl pkg-config dpkg-source apt-get flock; do
  command -v "$tool" >/dev/null || die "$tool is missing; run scripts/setup.sh $setup_parts as root"
done

cache=${VORN_DEPS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/vorn-streamdeck/deps}
mkdir -p "$cache"
cache=$(cd "$cache" && pwd)
key=$({
  cat "${BASH_SOURCE[0]}" "$toolchain" "$root/cmake/toolchains/cross-find.cmake"
  case $target in
    macos-*)
      # Zig's version names its Clang too (whose --version leaves an empty a.o behind).
      cat "$root/cmake/macos.cmake"
      "$zig_home/ziglang/zig" version
      ;;
    *)
      "$cc" --version | head -1
      "$cxx" --version | head -1
      ;;
  esac
} | sha256sum | cut -c1-12)
prefix=$cache/$target-$key

if [ -d "$prefix" ]; then
  echo "$prefix"
  exit 0
fi

# One build of a prefix at a time; a second run waits for it and then takes its result.
mkdir -p "$cache/logs"
exec 9>"$cache/$target-$key.lock"
flock 9
if [ -d "$prefix" ]; then
  echo "$prefix"
  exit 0
fi

log=$cache/logs/$target-$key.log
: >"$log"
scratch=$(mktemp -d "$cache/build-$target-$key.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
stage=$scratch/prefix
src=$scratch/src
mkdir -p "$stage/lib/pkgconfig" "$stage/include" "$src"
jobs=$(nproc)

# run COMMAND...: the command at low priority, its output in the log; on failure the log's end.
run() {
  echo "+ $*" >>"$log"
  if ! nice -n 10 "$@" >>"$log" 2>&1; then
    tail -n 40 "$log" >&2
    die "failed: $* (log: $log)"
  fi
}

# ---- Sources --------------------------------------------------------------------------------

apt_dir=$cache/apt
downloads=$cache/downloads
apt_ready=false

# Writes the private apt configuration: the machine's Debian entries (those of its release's
# suites) as source entries, with their own lists and archive folders.
apt_setup() {
  $apt_ready && return
  local codename parts=$apt_dir/sources.list.d
  codename=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
  [ -n "$codename" ] || die "no VERSION_CODENAME in /etc/os-release"
  rm -rf "$parts"
  mkdir -p "$parts" "$apt_dir/lists/partial" "$apt_dir/archives/partial" "$apt_dir/cache"
  # One-line entries: "deb [options] URI suite components" becomes "deb-src ...".
  local f n=0
  : >"$apt_dir/sources.list"
  for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -f "$f" ] || continue
    awk -v code="$codename" '
      $1 == "deb" {
        i = 2
        if ($2 ~ /^\[/) { while (i <= NF && $i !~ /\]$/) i++; i++ }
        suite = $(i + 1)
        if (suite == code || index(suite, code "-") == 1) { $1 = "deb-src"; print }
      }' "$f" >>"$apt_dir/sources.list"
  done
  # deb822 stanzas: Types deb becomes deb-src, other fields kept (Signed-By included), only the
  # release's suites; disabled stanzas are left out.
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] || continue
    n=$((n + 1))
    awk -v code="$codename" '
      function flush(  i, s, m, w, kept) {
        if (count && types ~ /(^| )deb( |$)/ && tolower(enabled) != "no") {
          m = split(suites, w, " ")
          kept = ""
          for (s = 1; s <= m; s++)
            if (w[s] == code || index(w[s], code "-") == 1) kept = kept " " w[s]
          if (kept != "") {
            print "Types: deb-src"
            print "Suites:" kept
            for (i = 1; i <= count; i++) print field[i]
            print ""
          }
        }
        count = 0; types = ""; enabled = ""; suites = ""; skip = 0
      }
      /^#/ { next }
      /^[ \t]*$/ { flush(); next }
      /^[ \t]/ { if (!skip) field[count] = field[count] "\n" $0; next }
      {
        name = tolower(substr($0, 1, index($0, ":") - 1))
        value = substr($0, index($0, ":") + 1)
        gsub(/^[ \t]+|[ \t]+$/, "", value)
        skip = 0
        if (name == "types") { types = value; skip = 1; next }
        if (name == "suites") { suites = value; skip = 1; next }
        if (name == "enabled") { enabled = value; skip = 1; next }
        field[++count] = $0
      }
      END { flush() }' "$f" >"$parts/$n.sources"
  done
  if ! grep -q '^deb-src' "$apt_dir/sources.list" && ! grep -qs '^Types: deb-src' "$parts"/*.sources; then
    die "no Debian $codename entries in the machine's apt sources"
  fi
  apt_opts=(
    -o "Dir::Etc::sourcelist=$apt_dir/sources.list"
    -o "Dir::Etc::sourceparts=$parts"
    -o "Dir::State::lists=$apt_dir/lists"
    -o "Dir::Cache=$apt_dir/cache"
    -o "Dir::Cache::archives=$apt_dir/archives"
    -o "APT::Sandbox::User=$(id -un)"
  )
  say "updating the private source lists"
  run apt-get "${apt_opts[@]}" update
  apt_ready=true
}

# dsc_files DSC: the files a .dsc lists, one "sha256 name" a line.
dsc_files() {
  awk '/^Checksums-Sha256:/ { on = 1; next } on && /^ / { print $1, $3; next } { on = 0 }' "$1"
}

# fetch PACKAGE VERSION MODE: the source package's files in the downloads folder.
fetch() {
  local package=$1 version=$2 mode=$3 dsc have=true sum name
  dsc=$downloads/${package}_${version#*:}.dsc
  if [ -f "$dsc" ]; then
    while read -r sum name; do
      if [ "$mode" = orig ] && [[ $name != *.orig.tar.* && $name != *.orig-*.tar.* ]]; then
        continue
      fi
      [ -f "$downloads/$name" ] || have=false
    done < <(dsc_files "$dsc")
    $have && return
  fi
  apt_setup
  say "downloading $package $version"
  mkdir -p "$downloads"
  if ! (cd "$downloads" && apt-get "${apt_opts[@]}" source --download-only "$package=$version") >>"$log" 2>&1; then
    # The Debian diff of an "orig" package is missing from the archive; what apt did fetch
    # (the .dsc and the upstream tarball) has passed apt's checks.
    [ "$mode" = orig ] || die "could not download $package $version (log: $log)"
  fi
  [ -f "$dsc" ] || die "no $dsc after download (log: $log)"
}

# unpack PACKAGE VERSION MODE: the source tree in $src/PACKAGE. dpkg-source checks each file
# against the .dsc; apt checked the .dsc itself against the archive's signed index.
unpack() {
  local package=$1 version=$2 mode=$3 dsc sum name upstream
  dsc=$downloads/${package}_${version#*:}.dsc
  upstream=${version#*:}
  upstream=${upstream%-*}
  if [ "$mode" = orig ]; then
    while read -r sum name; do
      [[ $name == *.orig.tar.* && $name != *.asc ]] || continue
      echo "$sum  $downloads/$name" | sha256sum --quiet -c - >>"$log" 2>&1 ||
        die "$name does not match its .dsc"
      mkdir "$src/$package"
      tar -xf "$downloads/$name" -C "$src/$package" --strip-components=1
    done < <(dsc_files "$dsc")
  else
    run dpkg-source -x "$dsc" "$src/$package"
  fi
  [ -d "$src/$package" ] || die "no source tree for $package $upstream"
}

# Runs for the two targets share the downloads and the private apt folders: one fetches at a time.
exec 8>"$cache/downloads.lock"
flock 8
while read -r package version mode; do
  [ -n "$package" ] || continue
  fetch "$package" "$version" "${mode:-full}"
done <<<"$sources"
exec 8>&-

version_of() { awk -v p="$1" '$1 == p { print $2 }' <<<"$sources"; }
mode_of() { awk -v p="$1" '$1 == p { print ($3 == "" ? "full" : $3) }' <<<"$sources"; }
source_tree() {
  unpack "$1" "$(version_of "$1")" "$(mode_of "$1")"
  echo "$src/$1"
}

# ---- Settings of the target -----------------------------------------------------------------

common_flags="-O2 -ffunction-sections -fdata-sections -ffile-prefix-map=$scratch=."
export PKG_CONFIG_PATH=
export PKG_CONFIG_LIBDIR=$stage/lib/pkgconfig
# The libdir is typed: libjpeg-turbo declares it a PATH, which turns an untyped relative value
# into a folder of the working directory.
cmake_args=(
  -G Ninja
  -DCMAKE_BUILD_TYPE=Release
  -DCMAKE_C_FLAGS_RELEASE=-DNDEBUG
  -DCMAKE_CXX_FLAGS_RELEASE=-DNDEBUG
  -DCMAKE_INSTALL_PREFIX="$stage"
  -DCMAKE_INSTALL_LIBDIR:PATH=lib
  -DCMAKE_PREFIX_PATH="$stage"
  -DBUILD_SHARED_LIBS=OFF
  -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF
  -DCMAKE_FIND_USE_SYSTEM_PACKAGE_REGISTRY=OFF
)
meson_args=(
  --prefix="$stage"
  --libdir=lib
  --buildtype=plain
  --default-library=static
  --wrap-mode=nofallback
  -Db_ndebug=true
  -Dstrip=false
  -Dprefer_static=true
)

if [ "$target" = linux-x86_64 ]; then
  common_flags="$common_flags -fPIC"
  debian_lib=/usr/lib/x86_64-linux-gnu
  # Debian's static libraries that serve as they are, linked into the prefix.
  for lib in libz.a libdeflate.a libpixman-1.a libturbojpeg.a libwebp.a; do
    [ -f "$debian_lib/$lib" ] || die "$debian_lib/$lib is missing; run scripts/setup.sh deps as root"
    ln -s "$debian_lib/$lib" "$stage/lib/$lib"
  done
  # pkg-config sees the prefix and, of the machine's .pc files, zlib's only.
  mkdir "$scratch/system-pc"
  ln -s /usr/lib/x86_64-linux-gnu/pkgconfig/zlib.pc "$scratch/system-pc/zlib.pc"
  export PKG_CONFIG_LIBDIR=$stage/lib/pkgconfig:$scratch/system-pc
  zlib_library=$debian_lib/libz.a
  zlib_include=/usr/include
  cmake_args+=(-DCMAKE_POSITION_INDEPENDENT_CODE=ON -DCMAKE_C_COMPILER="$cc" -DCMAKE_CXX_COMPILER="$cxx")
  meson_env=(env CC="$cc" CXX="$cxx")
  meson_cross=()
elif [ "$target" = windows-x86_64 ]; then
  # zlib: Debian's static library and headers, copied so that the prefix is all a link needs;
  # its .pc names only the prefix, where no import library lies beside libz.a.
  cp "$mingw_root/lib/libz.a" "$stage/lib/"
  cp "$mingw_root/include/zlib.h" "$mingw_root/include/zconf.h" "$stage/include/"
  zlib_version=$(awk '/^Version:/ { print $2 }' "$mingw_root/lib/pkgconfig/zlib.pc")
  cat >"$stage/lib/pkgconfig/zlib.pc" <<EOF
prefix=$stage
libdir=\${prefix}/lib
includedir=\${prefix}/include

Name: zlib
Description: zlib compression library
Version: $zlib_version
Libs: -L\${libdir} -lz
Cflags: -I\${includedir}
EOF
  zlib_library=$mingw_root/lib/libz.a
  zlib_include=$mingw_root/include
  cmake_args+=(-DCMAKE_TOOLCHAIN_FILE="$toolchain")
  cat >"$scratch/cross.ini" <<EOF
[binaries]
c = '$cc'
cpp = '$cxx'
ar = '$triplet-ar'
strip = '$triplet-strip'
windres = '$triplet-windres'
pkgconfig = 'pkg-config'

[properties]
pkg_config_libdir = '$stage/lib/pkgconfig'

[host_machine]
system = 'windows'
cpu_family = 'x86_64'
cpu = 'x86_64'
endian = 'little'
EOF
  meson_env=(env)
  meson_cross=(--cross-file "$scratch/cross.ini")
else
  # zlib is built below, first.
  zlib_library=$stage/lib/libz.a
  zlib_include=$stage/include
  cmake_args+=(-DCMAKE_TOOLCHAIN_FILE="$toolchain" -DVORN_MACOS_ARCH="$arch"
    -DVORN_ZIG_HOME="$zig_home")
  # Debian's meson 1.0 knows a linker only by how it answers two probes through the compiler,
  # and Zig's answer ("zig ld") is none it knows: these compilers answer as Apple's linker does,
  # whose options Zig's linker takes.
  mkdir "$scratch/bin"
  for tool in cc c++; do
    cat >"$scratch/bin/meson-$tool" <<EOF
#!/bin/sh
case " \$* " in
  *" -Wl,--version "*) echo "ld: unknown option: --version" >&2; exit 1 ;;
  *" -Wl,-v "*) echo "@(#)PROGRAM:ld  PROJECT:ld64-$("$zig_home/ziglang/zig" version)" >&2; exit 0 ;;
esac
exec "$zig_home/bin/zig-$tool" -target $zig_target "\$@"
EOF
    chmod 755 "$scratch/bin/meson-$tool"
  done
  cat >"$scratch/cross.ini" <<EOF
[binaries]
c = '$scratch/bin/meson-cc'
cpp = '$scratch/bin/meson-c++'
ar = 'llvm-ar-14'
strip = 'llvm-strip-14'
pkgconfig = 'pkg-config'

[properties]
pkg_config_libdir = '$stage/lib/pkgconfig'

[host_machine]
system = 'darwin'
cpu_family = '$arch'
cpu = '$arch'
endian = 'little'
EOF
  meson_env=(env)
  meson_cross=(--cross-file "$scratch/cross.ini")
fi
cmake_args+=(-DCMAKE_C_FLAGS="$common_flags" -DCMAKE_CXX_FLAGS="$common_flags")
meson_args+=(-Dc_args="$common_flags" -Dcpp_args="$common_flags")

cmake_build() { # SOURCE_DIR ARGS...: configure, build and install a CMake project
  local dir=$1
  shift
  run cmake -S "$dir" -B "$dir/_build" "${cmake_args[@]}" "$@"
  run cmake --build "$dir/_build" -j "$jobs"
  run cmake --install "$dir/_build"
}
meson_build() { # SOURCE_DIR ARGS...: configure, build and install a meson project
  local dir=$1
  shift
  run "${meson_env[@]}" meson setup "$dir/_build" "$dir" "${meson_cross[@]}" "${meson_args[@]}" "$@"
  run meson compile -C "$dir/_build" -j "$jobs"
  run meson install -C "$dir/_build" --no-rebuild
}

# ---- The libraries --------------------------------------------------------------------------

start=$SECONDS

if [[ $target == macos-* ]]; then
  say "zlib"
  dir=$(source_tree zlib)
  # zlib 1.2.13 takes any system whose headers define TARGET_OS_MAC, as today's macOS headers do,
  # for classic Mac OS and defines fdopen away, which breaks <stdio.h>: zlib 1.3's own test. Its
  # configure script takes the target for Linux, which changes nothing for a static library (its
  # CMake build wants the Windows resource file that Debian's source leaves out).
  sed -i 's/^#if defined(MACOS) || defined(TARGET_OS_MAC)$/#if defined(MACOS)/' "$dir/zutil.h"
  (cd "$dir" && run env CC="$cc" CFLAGS="$common_flags" AR=llvm-ar-14 RANLIB=llvm-ranlib-14 \
    ./configure --static --prefix="$stage" --libdir="$stage/lib")
  run make -C "$dir" -j "$jobs" libz.a
  run make -C "$dir" install
fi

say "OpenSSL"
dir=$(source_tree openssl)
openssl_args=(no-shared no-engine no-module no-tests no-autoload-config --libdir=lib
  # Only what an HTTPS client of today's web hosts uses: TLS 1.2 and 1.3 with RSA, ECDSA and
  # EdDSA certificates, (EC)DHE, AES-GCM and ChaCha20-Poly1305, SHA-1 and SHA-2. Everything else
  # stays out: a smaller and quicker-starting executable (about 0.3 MB less code, a quarter fewer
  # relocations to apply at start), and less code facing the network. No error texts either:
  # the plugin never shows OpenSSL's.
  no-legacy no-err no-deprecated no-async no-comp no-ssl3 no-dtls no-srtp no-nextprotoneg
  no-srp no-cms no-ts no-ct no-ocsp no-cmp no-ui-console no-dsa no-ec2m no-gost no-scrypt
  no-des no-rc2 no-rc4 no-rc5 no-idea no-seed no-bf no-cast no-camellia no-aria no-sm2 no-sm3
  no-sm4 no-whirlpool no-md2 no-md4 no-mdc2 no-rmd160 no-siphash)
case $target in
  linux-x86_64) openssl_args=(linux-x86_64 "${openssl_args[@]}" --openssldir=/etc/ssl) ;;
  windows-x86_64)
    openssl_args=(mingw64 "${openssl_args[@]}" CC="$cc" AR="$triplet-ar" RANLIB="$triplet-ranlib"
      RC="$triplet-windres")
    ;;
  macos-*)
    # macOS keeps its system roots at /etc/ssl/cert.pem.
    openssl_args=("darwin64-${arch/aarch64/arm64}-cc" "${openssl_args[@]}" --openssldir=/etc/ssl
      CC="$cc" AR=llvm-ar-14 RANLIB=llvm-ranlib-14)
    ;;
esac
# The library keeps the configured folders (OPENSSLDIR, the unused module folder); it is
# installed into the prefix without them changing.
(cd "$dir" && run env CFLAGS="$common_flags" ./Configure "${openssl_args[@]}")
if [ "$target" = windows-x86_64 ]; then
  # Configure takes only Unix paths for MinGW and puts OPENSSLDIR at /usr/local/ssl, on Windows
  # \usr\local\ssl of the current drive, a folder any user may create: certificates put there
  # would be trusted. OpenSSL's own Windows folders, writable by administrators only, instead.
  sed -i -e 's|^INSTALLTOP=.*|INSTALLTOP=C:/Program Files/OpenSSL|' \
    -e 's|^OPENSSLDIR=.*|OPENSSLDIR=C:/Program Files/Common Files/SSL|' "$dir/Makefile"
fi
run make -C "$dir" -j "$jobs" build_libs
run make -C "$dir" install_dev INSTALLTOP="$stage" LIBDIR=lib libdir="$stage/lib"

say "FreeType"
dir=$(source_tree freetype)
cmake_build "$dir" \
  -DFT_REQUIRE_ZLIB=ON -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_PNG=ON -DFT_DISABLE_HARFBUZZ=ON \
  -DFT_DISABLE_BROTLI=ON -DZLIB_LIBRARY="$zlib_library" -DZLIB_INCLUDE_DIR="$zlib_include"

say "HarfBuzz"
dir=$(source_tree harfbuzz)
meson_build "$dir" \
  -Dfreetype=enabled -Dglib=disabled -Dgobject=disabled -Dcairo=disabled -Dchafa=disabled \
  -Dicu=disabled -Dgraphite=disabled -Dgraphite2=disabled -Dgdi=disabled -Ddirectwrite=disabled \
  -Dcoretext=disabled -Dtests=disabled -Dintrospection=disabled -Ddocs=disabled \
  -Dbenchmark=disabled

say "libspng"
dir=$(source_tree libspng)
meson_build "$dir" -Dbuild_examples=false -Dstatic_zlib=true

if [ "$target" != linux-x86_64 ]; then
  say "libjpeg-turbo"
  dir=$(source_tree libjpeg-turbo)
  cmake_build "$dir" \
    -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_TURBOJPEG=ON -DWITH_SIMD=ON -DREQUIRE_SIMD=ON \
    -DWITH_JAVA=OFF -DCMAKE_ASM_NASM_COMPILER=nasm

  say "libwebp"
  dir=$(source_tree libwebp)
  cmake_build "$dir" \
    -DWEBP_BUILD_ANIM_UTILS=OFF -DWEBP_BUILD_CWEBP=OFF -DWEBP_BUILD_DWEBP=OFF \
    -DWEBP_BUILD_GIF2WEBP=OFF -DWEBP_BUILD_IMG2WEBP=OFF -DWEBP_BUILD_VWEBP=OFF \
    -DWEBP_BUILD_WEBPINFO=OFF -DWEBP_BUILD_WEBPMUX=OFF -DWEBP_BUILD_EXTRAS=OFF \
    -DWEBP_BUILD_WEBP_JS=OFF

  say "pixman"
  dir=$(source_tree pixman)
  pixman_args=()
  # Its arm64 NEON code is GNU assembler's syntax for ELF (.func, .endfunc, "&" joining a macro
  # argument to a name), which the Mach-O assembler of Clang refuses; pixman's C paths serve.
  [ "$target" = macos-aarch64 ] && pixman_args=(-Da64-neon=disabled)
  meson_build "$dir" -Dtests=disabled -Dgtk=disabled -Dlibpng=disabled -Dopenmp=disabled \
    "${pixman_args[@]}"

  say "libdeflate"
  dir=$(source_tree libdeflate)
  if [ "$target" = windows-x86_64 ]; then
    run make -C "$dir" -j "$jobs" CC="$cc" AR="$triplet-ar" CFLAGS="$common_flags" libdeflatestatic.lib
    install -m 644 "$dir/libdeflatestatic.lib" "$stage/lib/libdeflate.a"
  else
    run make -C "$dir" -j "$jobs" CC="$cc" AR=llvm-ar-14 CFLAGS="$common_flags" libdeflate.a
    install -m 644 "$dir/libdeflate.a" "$stage/lib/libdeflate.a"
  fi
  install -m 644 "$dir/libdeflate.h" "$stage/include/"
  cat >"$stage/lib/pkgconfig/libdeflate.pc" <<EOF
prefix=$stage
libdir=\${prefix}/lib
includedir=\${prefix}/include

Name: libdeflate
Description: Fast implementation of DEFLATE, zlib, and gzip
Version: $(version_of libdeflate | sed 's/-[^-]*$//')
Libs: -L\${libdir} -ldeflate
Cflags: -I\${includedir}
EOF
fi

# ---- The prefix -----------------------------------------------------------------------------

say "checking the prefix"
# Programs and documentation that the libraries' installs bring are not needed.
rm -rf "$stage/bin" "$stage/share/man" "$stage/share/doc" "$stage/share/gtk-doc"
# The subsetter, built along with HarfBuzz, is not used.
rm -f "$stage/lib/libharfbuzz-subset.a" "$stage/lib/pkgconfig/harfbuzz-subset.pc"
# HarfBuzz's meson-made CMake package names a shared library, which a static build lacks; this
# one names the static library and what it needs (found before a system's HarfBuzz package).
if [ "$target" = linux-x86_64 ]; then hb_system_libs="m;-pthread"; else hb_system_libs=""; fi
rm -rf "$stage/lib/cmake/harfbuzz"
mkdir -p "$stage/lib/cmake/harfbuzz"
cat >"$stage/lib/cmake/harfbuzz/harfbuzz-config.cmake" <<EOF
# HarfBuzz $(version_of harfbuzz | sed 's/+.*//'), a static library with FreeType, in this prefix.
get_filename_component(_harfbuzz_prefix "\${CMAKE_CURRENT_LIST_DIR}/../../.." ABSOLUTE)
if(NOT TARGET harfbuzz::harfbuzz)
    add_library(harfbuzz::harfbuzz STATIC IMPORTED)
    set_target_properties(harfbuzz::harfbuzz PROPERTIES
        IMPORTED_LOCATION "\${_harfbuzz_prefix}/lib/libharfbuzz.a"
        INTERFACE_INCLUDE_DIRECTORIES
            "\${_harfbuzz_prefix}/include/harfbuzz;\${_harfbuzz_prefix}/include/freetype2"
        INTERFACE_LINK_LIBRARIES
            "\${_harfbuzz_prefix}/lib/libfreetype.a;\${_harfbuzz_prefix}/lib/libz.a;$hb_system_libs")
endif()
unset(_harfbuzz_prefix)
EOF

# The .pc files name their folder relative to their own place: the prefix works where it is
# moved to.
for pc in "$stage"/lib/pkgconfig/*.pc; do
  sed -i -e "s|^prefix=.*|prefix=\${pcfiledir}/../..|" -e "s|$stage|\${prefix}|g" "$pc"
done

# CMake package files that name the prefix by its path (libwebp's WebPConfig.cmake) name it
# relative to their own folder instead.
while IFS= read -r file; do
  up=$(realpath --relative-to="$(dirname "$file")" "$stage")
  sed -i "s|$stage|\${CMAKE_CURRENT_LIST_DIR}/$up|g" "$file"
done < <(grep -rlF --include='*.cmake' "$stage" "$stage" || true)

# Nothing in the prefix may name the scratch folder.
if grep -rlI --exclude='*.a' -F "$scratch" "$stage" >&2; then
  die "files above name the scratch folder"
fi

# Each library and the .pc files: all static, no link to a shared library.
if find "$stage" -name '*.so*' -o -name '*.dll*' -o -name '*.dylib' | grep . >&2; then
  die "shared libraries in the prefix"
fi
modules="libcrypto libssl freetype2 harfbuzz spng zlib"
if [ "$target" != linux-x86_64 ]; then
  modules="$modules libturbojpeg libjpeg libwebp pixman-1 libdeflate"
fi
for module in $modules; do
  PKG_CONFIG_LIBDIR=$PKG_CONFIG_LIBDIR pkg-config --exists --print-errors "$module" >>"$log" 2>&1 ||
    die "pkg-config cannot read $module (log: $log)"
done

mv "$stage" "$prefix"
say "$target done in $((SECONDS - start)) s: $prefix"
echo "$prefix"
exit 0
}
