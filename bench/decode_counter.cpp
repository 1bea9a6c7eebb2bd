// Preloaded into a plugin build that loads libspng as a shared library (a compared build of the
// flood benchmark): counts the PNG decodes of the process. An item tile decodes its icon once
// per composition, so the count is the item keys' compositions. Not part of the plugin.
#include <dlfcn.h>

#include <cstddef>

#include "decode_count.hpp"

struct spng_ctx;

extern "C" int spng_decode_image(spng_ctx* ctx, void* image, std::size_t length, int format,
                                 int flags) {
    using Decode = int (*)(spng_ctx*, void*, std::size_t, int, int);
    static const auto real = reinterpret_cast<Decode>(::dlsym(RTLD_NEXT, "spng_decode_image"));
    plugin::bench::count_decode();
    return real(ctx, image, length, format, flags);
}
