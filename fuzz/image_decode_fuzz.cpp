// Image decoding on arbitrary bytes (PNG, JPEG and WebP, told apart by their signature): never
// crashes or overruns, and every image it gives is a valid premultiplied ARGB32 surface within the
// size limit; JPEG images are opaque.
#include <cairo.h>

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz_check.hpp"
#include "imaging/image_decode.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const auto image = plugin::imaging::decode_image(bytes);
    if (!image) return 0;

    const bool png = bytes.starts_with("\x89PNG\r\n\x1a\n");
    const bool jpeg = bytes.starts_with("\xFF\xD8\xFF");
    const bool webp = bytes.starts_with("RIFF") && bytes.substr(8, 4) == "WEBP";
    FUZZ_CHECK(png || jpeg || webp);

    cairo_surface_t* surface = image->surface();
    FUZZ_CHECK(cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS);
    FUZZ_CHECK(cairo_image_surface_get_format(surface) == CAIRO_FORMAT_ARGB32);
    const int width = image->width(), height = image->height();
    FUZZ_CHECK(width >= 1 && width <= plugin::imaging::max_image_side);
    FUZZ_CHECK(height >= 1 && height <= plugin::imaging::max_image_side);

    cairo_surface_flush(surface);
    const unsigned char* pixels = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    FUZZ_CHECK(pixels && stride >= 4 * width);
    for (int y = 0; y < height; ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(
            pixels + static_cast<std::ptrdiff_t>(y) * stride);
        for (int x = 0; x < width; ++x) {
            const std::uint32_t p = row[x], a = p >> 24;
            FUZZ_CHECK(((p >> 16) & 0xFF) <= a && ((p >> 8) & 0xFF) <= a && (p & 0xFF) <= a);
            if (jpeg) FUZZ_CHECK(a == 0xFF);
        }
    }
    return 0;
}
