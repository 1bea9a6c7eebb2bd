# Cross-compiling for 64-bit Windows with Debian's MinGW-w64 GCC, in its POSIX threads variant
# (with the win32 thread model std::mutex, std::thread and std::async do not compile).
#
#   cmake -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/mingw-w64-x86_64.cmake \
#         -DCMAKE_PREFIX_PATH=<prefix of scripts/build-deps.sh windows-x86_64> ...
#
# Libraries, headers, CMake packages and pkg-config files are looked for only under the MinGW-w64
# system root and under the prefixes given in CMAKE_PREFIX_PATH, never among the build machine's
# own; programs (pkg-config, nasm, code generators) only among the build machine's. A library's
# `.dll.a` import library would make the executable need its DLL: only `.a` files are taken.

# Static libraries only. CMake's Windows-GNU platform file, read after this file, sets the
# suffixes to ".dll.a;.a;.lib"; this file is named the rules override file too, which CMake reads
# after the platform files, once a compiler is known, and this part sets them back.
if(CMAKE_C_COMPILER_LOADED OR CMAKE_CXX_COMPILER_LOADED)
    set(CMAKE_FIND_LIBRARY_PREFIXES lib "")
    set(CMAKE_FIND_LIBRARY_SUFFIXES .a)
    return()
endif()
set(CMAKE_USER_MAKE_RULES_OVERRIDE ${CMAKE_CURRENT_LIST_FILE})

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(VORN_MINGW_TRIPLET x86_64-w64-mingw32)
set(VORN_MINGW_ROOT /usr/${VORN_MINGW_TRIPLET})
set(CMAKE_C_COMPILER ${VORN_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${VORN_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${VORN_MINGW_TRIPLET}-windres)

# A prefix given in CMAKE_PREFIX_PATH is a root of its own: paths already below a root are
# searched as they are, not re-rooted under the MinGW-w64 root.
set(CMAKE_FIND_ROOT_PATH ${VORN_MINGW_ROOT} ${CMAKE_PREFIX_PATH})
list(REMOVE_DUPLICATES CMAKE_FIND_ROOT_PATH)
# The MinGW-w64 root's .pc files (zlib) after the prefixes'.
set(VORN_CROSS_PKG_CONFIG_EXTRA ${VORN_MINGW_ROOT}/lib/pkgconfig)
include(${CMAKE_CURRENT_LIST_DIR}/cross-find.cmake)
