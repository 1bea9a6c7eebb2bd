# Cross-compiling for macOS with Zig (`zig cc` / `zig c++`), which brings macOS's C headers, its
# libSystem stub, libc++, compiler-rt and a Mach-O linker: no Apple SDK is needed. One
# architecture per build folder; scripts/build-macos.sh joins the two into one universal file.
#
#   cmake -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/zig-macos.cmake -DVORN_MACOS_ARCH=aarch64 \
#         -DVORN_ZIG_HOME=<folder of scripts/zig.sh> \
#         -DCMAKE_PREFIX_PATH=<prefix of scripts/build-deps.sh macos-aarch64> ...
#
# VORN_MACOS_ARCH is aarch64 (Apple Silicon) or x86_64 (Intel); the oldest macOS targeted is
# cmake/macos.cmake's. Libraries, headers, CMake packages and pkg-config files are looked for only
# under the prefixes given in CMAKE_PREFIX_PATH, never among the build machine's; programs only
# among the build machine's.

include(${CMAKE_CURRENT_LIST_DIR}/../macos.cmake)
if(NOT VORN_MACOS_ARCH MATCHES "^(aarch64|x86_64)$")
    message(FATAL_ERROR "VORN_MACOS_ARCH must be aarch64 or x86_64, not '${VORN_MACOS_ARCH}'")
endif()
if(NOT EXISTS "${VORN_ZIG_HOME}/bin/zig-c++")
    message(FATAL_ERROR "VORN_ZIG_HOME ('${VORN_ZIG_HOME}') is no folder of scripts/zig.sh")
endif()
# The test projects of try_compile read this file again and need both.
set(CMAKE_TRY_COMPILE_PLATFORM_VARIABLES VORN_MACOS_ARCH VORN_ZIG_HOME)

set(CMAKE_SYSTEM_NAME Darwin)
set(CMAKE_SYSTEM_VERSION ${VORN_MACOS_MINIMUM})
if(VORN_MACOS_ARCH STREQUAL "aarch64")
    set(CMAKE_SYSTEM_PROCESSOR arm64)
else()
    set(CMAKE_SYSTEM_PROCESSOR x86_64)
endif()

# Zig takes the oldest macOS from its target alone (a -mmacosx-version-min is not written into
# the executable): CMake passes the target (--target=) to every compile and link, the compilers'
# checks too.
set(VORN_ZIG_TARGET ${VORN_MACOS_ARCH}-macos.${VORN_MACOS_MINIMUM})
set(CMAKE_C_COMPILER ${VORN_ZIG_HOME}/bin/zig-cc)
set(CMAKE_CXX_COMPILER ${VORN_ZIG_HOME}/bin/zig-c++)
set(CMAKE_C_COMPILER_TARGET ${VORN_ZIG_TARGET})
set(CMAKE_CXX_COMPILER_TARGET ${VORN_ZIG_TARGET})
# Debian's LLVM 14 tools: an archiver that writes the Mach-O symbol table, and the install-name
# tool that CMake's install rules for macOS call.
set(CMAKE_AR /usr/bin/llvm-ar-14)
set(CMAKE_RANLIB /usr/bin/llvm-ranlib-14)
set(CMAKE_INSTALL_NAME_TOOL /usr/bin/llvm-install-name-tool-14)
# No SDK folder, no -arch and no -mmacosx-version-min: the target says it all.
set(CMAKE_OSX_SYSROOT "" CACHE PATH "" FORCE)
set(CMAKE_OSX_ARCHITECTURES "" CACHE STRING "" FORCE)
set(CMAKE_OSX_DEPLOYMENT_TARGET "" CACHE STRING "" FORCE)

set(CMAKE_FIND_ROOT_PATH ${CMAKE_PREFIX_PATH})
include(${CMAKE_CURRENT_LIST_DIR}/cross-find.cmake)
