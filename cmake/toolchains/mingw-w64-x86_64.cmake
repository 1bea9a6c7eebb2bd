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
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# pkg-config, run by FindPkgConfig and by the libraries' own builds, reads the .pc files of the
# same places only: the prefixes first, then the MinGW-w64 root's (zlib). The environment is the
# process's: the test projects of try_compile, which read this file again without the prefixes,
# leave it as the project set it.
get_property(VORN_IN_TRY_COMPILE GLOBAL PROPERTY IN_TRY_COMPILE)
if(VORN_IN_TRY_COMPILE)
    return()
endif()
set(VORN_MINGW_PKG_CONFIG_LIBDIR "")
foreach(vorn_prefix IN LISTS CMAKE_PREFIX_PATH)
    list(APPEND VORN_MINGW_PKG_CONFIG_LIBDIR ${vorn_prefix}/lib/pkgconfig)
endforeach()
unset(vorn_prefix)
list(APPEND VORN_MINGW_PKG_CONFIG_LIBDIR ${VORN_MINGW_ROOT}/lib/pkgconfig)
string(REPLACE ";" ":" VORN_MINGW_PKG_CONFIG_LIBDIR "${VORN_MINGW_PKG_CONFIG_LIBDIR}")
set(ENV{PKG_CONFIG_LIBDIR} "${VORN_MINGW_PKG_CONFIG_LIBDIR}")
set(ENV{PKG_CONFIG_PATH} "")
