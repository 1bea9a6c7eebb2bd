// Image decoding on arbitrary bytes (PNG, JPEG and WebP, told apart by their signature): never
// crashes or overruns, and every image it gives is a valid premultiplied ARGB32 surface within the
// size bounds; JPEG images are opaque.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "codec/image_decode.hpp"
#include "fuzz_check.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const auto image = plugin::codec::decode_image(bytes);
    if (!image) return 0;

    const bool png = bytes.starts_with("\x89PNG\r\n\x1a\n");
    const bool jpeg = bytes.starts_with("\xFF\xD8\xFF");
    const bool webp = bytes.starts_with("RIFF") && bytes.substr(8, 4) == "WEBP";
    FUZZ_CHECK(png || jpeg || webp);

    const plugin::raster::RasterSurface* surface = image->surface();
    FUZZ_CHECK(surface && surface->data());
    const int width = image->width(), height = image->height();
    FUZZ_CHECK(plugin::codec::within_image_bounds(width, height));

    FUZZ_CHECK(surface->width() == width && surface->height() == height);
    for (int y = 0; y < height; ++y) {
        const std::uint32_t* row = surface->row(y);
        for (int x = 0; x < width; ++x) {
            const std::uint32_t p = row[x], a = p >> 24;
            FUZZ_CHECK(((p >> 16) & 0xFF) <= a && ((p >> 8) & 0xFF) <= a && (p & 0xFF) <= a);
            if (jpeg) FUZZ_CHECK(a == 0xFF);
        }
    }
    return 0;
}
