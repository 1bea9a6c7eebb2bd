# The libraries the plugin links, each found the way its installers support best, so that one
# CMakeLists.txt builds against Debian's packages, Homebrew and vcpkg alike: a CMake package or
# CMake's own find module where one exists, pkg-config otherwise. Each ends up as one target
# vorn::<name>.

find_package(PkgConfig QUIET)

# A build folder keeps in its cache the libraries it found: configured again with other prefixes
# (CMAKE_PREFIX_PATH: the static libraries of scripts/build-deps.sh, or none), it forgets them so
# that the new prefixes' are found.
if(NOT DEFINED VORN_FOUND_WITH_PREFIX_PATH OR
   NOT VORN_FOUND_WITH_PREFIX_PATH STREQUAL "${CMAKE_PREFIX_PATH}")
    get_cmake_property(cached CACHE_VARIABLES)
    foreach(variable IN LISTS cached)
        if(variable MATCHES "^(OPENSSL_|LIB_EAY|SSL_EAY|FREETYPE_|ZLIB_|JPEG_|pkgcfg_lib_|__pkg_config_|VORN_PC_)"
           OR variable MATCHES "^VORN_.*_(LIBRARY|INCLUDE_DIR)$"
           OR variable MATCHES "^(Boost|boost_.*|libjpeg-turbo|WebP|pixman|SPNG|harfbuzz|Freetype|freetype|libdeflate|Cairo)_DIR$")
            unset(${variable} CACHE)
        endif()
    endforeach()
endif()
set(VORN_FOUND_WITH_PREFIX_PATH "${CMAKE_PREFIX_PATH}" CACHE INTERNAL "")

# vorn_package_target(<name> <found variable> [PACKAGE <find_package arguments>]
#                     [TARGETS <targets the package may define, preferred first>])
# Links vorn::<name> to the first of TARGETS that the CMake package defines; <found> tells
# whether one did.
function(vorn_package_target name found)
    cmake_parse_arguments(PARSE_ARGV 2 ARG "" "" "PACKAGE;TARGETS")
    set(${found} FALSE PARENT_SCOPE)
    if(NOT ARG_PACKAGE)
        return()
    endif()
    find_package(${ARG_PACKAGE} QUIET)
    foreach(candidate IN LISTS ARG_TARGETS)
        if(TARGET ${candidate})
            target_link_libraries(vorn::${name} INTERFACE ${candidate})
            message(STATUS "${name}: ${candidate}")
            set(${found} TRUE PARENT_SCOPE)
            return()
        endif()
    endforeach()
endfunction()

# vorn_dependency(<name> PKG_CONFIG <module> [PACKAGE <find_package arguments>]
#                 [TARGETS <targets the package may define>])
function(vorn_dependency name)
    cmake_parse_arguments(PARSE_ARGV 1 ARG "" "PKG_CONFIG" "PACKAGE;TARGETS")
    add_library(vorn::${name} INTERFACE IMPORTED GLOBAL)
    vorn_package_target(${name} from_package PACKAGE ${ARG_PACKAGE} TARGETS ${ARG_TARGETS})
    if(from_package)
        return()
    endif()
    if(NOT PKG_CONFIG_FOUND)
        message(FATAL_ERROR "${name} not found: no CMake package, and no pkg-config to look for "
            "${ARG_PKG_CONFIG}")
    endif()
    pkg_check_modules(VORN_PC_${name} REQUIRED IMPORTED_TARGET GLOBAL ${ARG_PKG_CONFIG})
    target_link_libraries(vorn::${name} INTERFACE PkgConfig::VORN_PC_${name})
    message(STATUS "${name}: pkg-config ${ARG_PKG_CONFIG}")
endfunction()

# Boost 1.81 or later: Asio with C++20 coroutines and awaitable operators, Beast, JSON, URL.
# An optimised build links Boost's compiled libraries and OpenSSL statically where the installer
# ships static libraries: the plugin then loads four shared objects less at start, and only the
# parts it uses take memory. Other builds (debug, sanitizers) and installers without static
# libraries take the shared ones.
find_package(Threads REQUIRED)
set(VORN_STATIC_LIBRARIES OFF)
if(CMAKE_BUILD_TYPE MATCHES "^(Release|RelWithDebInfo|MinSizeRel)$")
    set(VORN_STATIC_LIBRARIES ON)
endif()
# A toolchain without Boost's compiled libraries (the MinGW-w64 cross build) compiles Boost.JSON
# and Boost.URL from their headers into vorn_boost instead; Boost is header-only otherwise. So
# does the Linux release build: Debian's libraries have no section per function, which the
# executable's code layout (src/main/hot-code.ld) needs.
option(VORN_BOOST_FROM_SOURCES "Compile Boost.JSON and Boost.URL from the headers at VORN_BOOST_INCLUDE_DIR" OFF)
set(VORN_BOOST_INCLUDE_DIR /usr/include CACHE PATH "The folder holding boost/, for VORN_BOOST_FROM_SOURCES")
if(VORN_BOOST_FROM_SOURCES)
    # A folder holding only a link to boost/: the other headers beside it (the build machine's C
    # library among them) must stay out of a cross build.
    set(boost_root ${CMAKE_BINARY_DIR}/boost-headers)
    file(MAKE_DIRECTORY ${boost_root})
    file(CREATE_LINK ${VORN_BOOST_INCLUDE_DIR}/boost ${boost_root}/boost SYMBOLIC)
    add_library(Boost::headers INTERFACE IMPORTED GLOBAL)
    target_include_directories(Boost::headers SYSTEM INTERFACE ${boost_root})
    add_library(Boost::json INTERFACE IMPORTED GLOBAL)
    add_library(Boost::url INTERFACE IMPORTED GLOBAL)
    message(STATUS "Boost: headers of ${VORN_BOOST_INCLUDE_DIR}, JSON and URL from their sources")
else()
    set(Boost_USE_STATIC_LIBS ${VORN_STATIC_LIBRARIES})
    find_package(Boost 1.81 CONFIG QUIET COMPONENTS json url)
    if(NOT Boost_FOUND)
        set(Boost_USE_STATIC_LIBS OFF)
        find_package(Boost 1.81 CONFIG REQUIRED COMPONENTS json url)
    endif()
endif()
set(OPENSSL_USE_STATIC_LIBS ${VORN_STATIC_LIBRARIES})
# A build folder configured before kept the libraries it found then.
foreach(cached OPENSSL_SSL_LIBRARY OPENSSL_CRYPTO_LIBRARY)
    if(${cached})
        string(REGEX MATCH "\\${CMAKE_STATIC_LIBRARY_SUFFIX}$" cached_static "${${cached}}")
        if(VORN_STATIC_LIBRARIES AND NOT cached_static OR NOT VORN_STATIC_LIBRARIES AND cached_static)
            unset(${cached} CACHE)
        endif()
    endif()
endforeach()
find_package(OpenSSL 3 QUIET)
if(NOT OPENSSL_FOUND)
    set(OPENSSL_USE_STATIC_LIBS FALSE)
    unset(OPENSSL_SSL_LIBRARY CACHE)
    unset(OPENSSL_CRYPTO_LIBRARY CACHE)
    find_package(OpenSSL 3 REQUIRED)
endif()
message(STATUS "Boost static: ${Boost_USE_STATIC_LIBS}; OpenSSL: ${OPENSSL_CRYPTO_LIBRARY}")

# The deck simulator's drawing (the plugin draws with pixman and FreeType).
if(VORN_BUILD_TOOLS)
    vorn_dependency(cairo PKG_CONFIG cairo
        PACKAGE Cairo CONFIG TARGETS Cairo::Cairo)
endif()
vorn_dependency(freetype PKG_CONFIG freetype2
    PACKAGE Freetype TARGETS Freetype::Freetype)
# HarfBuzz's own CMake package, as its meson build writes it, declares a shared library even
# where only the static one was built: a static build takes pkg-config's description.
if(VORN_STATIC_LIBRARIES)
    vorn_dependency(harfbuzz PKG_CONFIG harfbuzz)
else()
    vorn_dependency(harfbuzz PKG_CONFIG harfbuzz
        PACKAGE harfbuzz CONFIG TARGETS harfbuzz::harfbuzz)
endif()
vorn_dependency(spng PKG_CONFIG spng
    PACKAGE SPNG CONFIG TARGETS spng::spng spng::spng_static)
vorn_dependency(jpeg PKG_CONFIG libjpeg
    PACKAGE JPEG TARGETS JPEG::JPEG)

# The PNG encoder's deflate, linked statically where the installer ships a static library: small,
# and one shared object less to load at start. zlib writes the reused leading rows of a key image
# as a flushed deflate segment.
find_package(ZLIB REQUIRED)
# What the static libraries need after them on the link line (a shared library brings its own):
# HarfBuzz draws through FreeType, and FreeType and libspng inflate with zlib.
target_link_libraries(vorn::harfbuzz INTERFACE vorn::freetype)
target_link_libraries(vorn::freetype INTERFACE ZLIB::ZLIB)
target_link_libraries(vorn::spng INTERFACE ZLIB::ZLIB)
add_library(vorn::libdeflate INTERFACE IMPORTED GLOBAL)
find_package(libdeflate CONFIG QUIET)
if(TARGET libdeflate::libdeflate_static)
    target_link_libraries(vorn::libdeflate INTERFACE libdeflate::libdeflate_static)
elseif(TARGET libdeflate::libdeflate_shared)
    target_link_libraries(vorn::libdeflate INTERFACE libdeflate::libdeflate_shared)
else()
    find_path(VORN_LIBDEFLATE_INCLUDE_DIR libdeflate.h REQUIRED)
    find_library(VORN_LIBDEFLATE_LIBRARY NAMES libdeflate.a deflate REQUIRED)
    target_include_directories(vorn::libdeflate INTERFACE ${VORN_LIBDEFLATE_INCLUDE_DIR})
    target_link_libraries(vorn::libdeflate INTERFACE ${VORN_LIBDEFLATE_LIBRARY})
endif()

# vorn_static_first(<name> HEADER <header> [SUFFIX <include subfolder>]
#                   NAMES <library names, static first>
#                   [PACKAGE <find_package arguments>] [TARGETS <targets, static first>])
# A library linked statically where the installer ships a static one (one shared object less to
# load at start), else shared; one target vorn::<name>.
function(vorn_static_first name)
    cmake_parse_arguments(PARSE_ARGV 1 ARG "" "HEADER;SUFFIX" "NAMES;PACKAGE;TARGETS")
    add_library(vorn::${name} INTERFACE IMPORTED GLOBAL)
    vorn_package_target(${name} from_package PACKAGE ${ARG_PACKAGE} TARGETS ${ARG_TARGETS})
    if(from_package)
        return()
    endif()
    find_path(VORN_${name}_INCLUDE_DIR ${ARG_HEADER} PATH_SUFFIXES ${ARG_SUFFIX} REQUIRED)
    find_library(VORN_${name}_LIBRARY NAMES ${ARG_NAMES} REQUIRED)
    target_include_directories(vorn::${name} INTERFACE ${VORN_${name}_INCLUDE_DIR})
    target_link_libraries(vorn::${name} INTERFACE ${VORN_${name}_LIBRARY})
    message(STATUS "${name}: ${VORN_${name}_LIBRARY}")
endfunction()

# JPEG icons: TurboJPEG, which reports errors by return value.
vorn_static_first(turbojpeg HEADER turbojpeg.h NAMES libturbojpeg.a turbojpeg
    PACKAGE libjpeg-turbo CONFIG
    TARGETS libjpeg-turbo::turbojpeg-static libjpeg-turbo::turbojpeg)

# Scaled image drawing of the key images: pixman, the compositor underneath Cairo's image
# surfaces, without Cairo's X11, xcb and fontconfig.
vorn_static_first(pixman HEADER pixman.h SUFFIX pixman-1 NAMES libpixman-1.a pixman-1
    PACKAGE pixman CONFIG TARGETS pixman::pixman)

# WebP icons.
vorn_static_first(webp HEADER webp/decode.h NAMES libwebp.a webp
    PACKAGE WebP CONFIG TARGETS WebP::webp)
