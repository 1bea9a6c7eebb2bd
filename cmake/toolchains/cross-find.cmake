# What the cross toolchain files share: libraries, headers and packages are found in the given
# roots only (programs on the build machine), and pkg-config, run by FindPkgConfig and by the
# libraries' own builds, reads the .pc files of the prefixes in CMAKE_PREFIX_PATH, then of
# VORN_CROSS_PKG_CONFIG_EXTRA. The environment is the process's: the test projects of
# try_compile, which read the toolchain file again without the prefixes, leave it as the project
# set it. Set CMAKE_FIND_ROOT_PATH before including this.
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

get_property(VORN_IN_TRY_COMPILE GLOBAL PROPERTY IN_TRY_COMPILE)
if(NOT VORN_IN_TRY_COMPILE)
    set(VORN_CROSS_PKG_CONFIG_LIBDIR "")
    foreach(vorn_prefix IN LISTS CMAKE_PREFIX_PATH)
        list(APPEND VORN_CROSS_PKG_CONFIG_LIBDIR ${vorn_prefix}/lib/pkgconfig)
    endforeach()
    unset(vorn_prefix)
    list(APPEND VORN_CROSS_PKG_CONFIG_LIBDIR ${VORN_CROSS_PKG_CONFIG_EXTRA})
    string(REPLACE ";" ":" VORN_CROSS_PKG_CONFIG_LIBDIR "${VORN_CROSS_PKG_CONFIG_LIBDIR}")
    set(ENV{PKG_CONFIG_LIBDIR} "${VORN_CROSS_PKG_CONFIG_LIBDIR}")
    set(ENV{PKG_CONFIG_PATH} "")
endif()
