# The oldest macOS release the macOS executable runs on: the compilers' target (every library
# and the plugin itself are built for it, so nothing newer is linked without a check of the
# running system), the minimum in the executable's LC_BUILD_VERSION and the manifest's mac
# MinimumVersion. Zig builds macOS's C library for arm64 from 11.0 on; 12.0 is the release the
# Stream Deck application's own plugin template asks for. scripts/build-deps.sh reads it here too.
set(VORN_MACOS_MINIMUM 12.0)
