#!/usr/bin/env bash
# Checks what a shipped executable needs from the system it runs on.
#   linux FILE:   the shared objects it names are only the C library's (libc, libm, the loader),
#                 and no symbol it takes from them is newer than glibc 2.34;
#   windows FILE: it imports only DLLs of Windows itself;
#   macos FILE:   it is universal, an arm64 and an x86_64 slice, each loading only libSystem;
#                 each slice's minimum macOS is the mac MinimumVersion of the manifest.json beside
#                 FILE, the arm64 slice's ad-hoc code signature matches every page, and every
#                 symbol a slice imports is in the libSystem stub of the Zig that linked it
#                 (tests/package/check_macho.py). Nothing here runs a Mach-O file.
# Prints what it found; exits 1 with the offending names otherwise.
#
#   tests/package/check_executable.sh linux|windows|macos FILE
set -euo pipefail
kind=${1:?usage: check_executable.sh linux|windows|macos FILE}
file=${2:?usage: check_executable.sh linux|windows|macos FILE}
[ -f "$file" ] || { echo "check: no file $file" >&2; exit 1; }

bad=()
case $kind in
  linux)
    needed=$(readelf -d "$file" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p' | sort)
    for lib in $needed; do
      case $lib in
        libc.so.6 | libm.so.6 | ld-linux-x86-64.so.2) ;;
        *) bad+=("needs $lib") ;;
      esac
    done
    # Every versioned reference into glibc, the newest last.
    versions=$(objdump -T "$file" | grep -o 'GLIBC_[0-9][0-9.]*' | sort -u -V)
    newest=$(tail -1 <<<"$versions")
    if [ "$(printf '%s\n' GLIBC_2.34 "$newest" | sort -V | tail -1)" != GLIBC_2.34 ]; then
      bad+=("needs $newest: $(objdump -T "$file" | grep -E "GLIBC_(2\.3[5-9]|2\.[4-9])" |
        awk '{print $NF}' | tr '\n' ' ')")
    fi
    # The loader's feature versions (packed relocations) count as glibc versions too.
    if objdump -p "$file" | grep -q 'GLIBC_ABI_DT_RELR'; then bad+=("needs GLIBC_ABI_DT_RELR"); fi
    echo "check: $file needs $(echo $needed), glibc up to ${newest#GLIBC_}"
    ;;
  windows)
    imports=$(x86_64-w64-mingw32-objdump -p "$file" | sed -n 's/.*DLL Name: //p' | sort -f)
    for dll in $imports; do
      case ${dll,,} in
        advapi32.dll | bcrypt.dll | crypt32.dll | gdi32.dll | kernel32.dll | msvcrt.dll | \
          mswsock.dll | ole32.dll | shell32.dll | user32.dll | ws2_32.dll | api-ms-win-*) ;;
        *) bad+=("imports $dll") ;;
      esac
    done
    echo "check: $file imports $(echo $imports), $(stat -c %s "$file") bytes"
    ;;
  macos)
    archs=$(llvm-lipo-14 -archs "$file" | tr ' ' '\n' | sort | xargs)
    [ "$archs" = "arm64 x86_64" ] || bad+=("holds the slices $archs, not arm64 and x86_64")
    for arch in $archs; do
      libraries=$(llvm-objdump-14 --macho --dylibs-used --arch="$arch" "$file" |
        sed -n 's/^\t\([^ ]*\) (.*/\1/p')
      [ "$libraries" = /usr/lib/libSystem.B.dylib ] ||
        bad+=("$arch loads $(echo ${libraries:-nothing}), not only /usr/lib/libSystem.B.dylib")
    done
    root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
    tbd=$(bash "$root/scripts/zig.sh" | tail -1)/ziglang/lib/libc/darwin/libSystem.tbd
    python3 "$root/tests/package/check_macho.py" "$file" "$(dirname "$file")/manifest.json" "$tbd" ||
      bad+=("its slices fail the checks above")
    echo "check: $file holds $archs, $(stat -c %s "$file") bytes"
    ;;
  *)
    echo "check: unknown kind $kind (linux, windows, macos)" >&2
    exit 2
    ;;
esac
if ((${#bad[@]})); then
  printf 'check: %s\n' "${bad[@]}" >&2
  exit 1
fi
