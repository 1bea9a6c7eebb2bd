// Linked into the flood benchmark's copy of the plugin with -Wl,--wrap=spng_decode_image: counts
// the PNG decodes of the process where libspng is linked in and a preloaded counter cannot reach
// it (the shipped build). An item tile decodes its icon once per composition, so the count is
// the item keys' compositions. Not part of the plugin.
#include <cstddef>

#include "decode_count.hpp"

struct spng_ctx;

extern "C" int __real_spng_decode_image(spng_ctx* ctx, void* image, std::size_t length, int format,
                                        int flags);

extern "C" int __wrap_spng_decode_image(spng_ctx* ctx, void* image, std::size_t length, int format,
                                        int flags) {
    plugin::bench::count_decode();
    return __real_spng_decode_image(ctx, image, length, format, flags);
}
