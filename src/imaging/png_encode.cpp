/*
 * Turns a Cairo ARGB32 image surface into PNG bytes in memory. The pixels are first rewritten as
 * straight-alpha R, G, B, A bytes in a temporary buffer, because Cairo stores colours multiplied
 * by alpha and PNG does not; libspng then compresses that buffer. An unsuitable surface or a
 * failed encode gives an empty optional, and the smart pointers release the encoder and its output
 * on each path.
 */
#include "imaging/png_encode.hpp"

#include <array>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace plugin::imaging {

namespace {

struct SpngRelease {
    void operator()(spng_ctx* ctx) const noexcept { spng_ctx_free(ctx); }
};

// For every alpha, the 16.16 factor that turns a premultiplied component back into a straight
// one, rounded.
constexpr std::array<std::uint32_t, 256> unpremultiply_factors = [] {
    // Entry 0 stays 0, which avoids a division by zero. Alpha 128 gives (16711680 + 64) / 128 =
    // 130560, or 255/128 in 16.16.
    std::array<std::uint32_t, 256> f{};
    for (std::uint32_t a = 1; a < 256; ++a) f[a] = (255u * 65536u + a / 2) / a;
    return f;
}();

// Component 64 at alpha 128: (64 × 130560 + 32768) >> 16 = 128. The largest product, 255 ×
// 16711680 for alpha 1, still fits 32 bits with the rounding term. The clamp catches components
// greater than their alpha, whose quotient would otherwise wrap in the byte.
std::uint8_t unpremultiply(std::uint32_t c, std::uint32_t factor) {
    const std::uint32_t v = (c * factor + 32768u) >> 16;
    return static_cast<std::uint8_t>(v > 255 ? 255 : v);
}

}  // namespace

std::optional<std::string> encode_png(cairo_surface_t* surface, const PngOptions& options) {
    // The loop below reads each pixel as one 32-bit word, which holds only for ARGB32 image
    // surfaces.
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS ||
        cairo_surface_get_type(surface) != CAIRO_SURFACE_TYPE_IMAGE ||
        cairo_image_surface_get_format(surface) != CAIRO_FORMAT_ARGB32) {
        return std::nullopt;
    }
    // Cairo must finish pending drawing before the pixels are read directly.
    cairo_surface_flush(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int width = cairo_image_surface_get_width(surface);
    const int height = cairo_image_surface_get_height(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    if (!data || width <= 0 || height <= 0) return std::nullopt;

    const std::size_t size = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4;
    const auto rgba = std::make_unique_for_overwrite<std::uint8_t[]>(size);
    std::uint8_t* out = rgba.get();
    for (int y = 0; y < height; ++y) {
        // The stride is in bytes and may exceed width × 4, so rows are found through it.
        const auto* row =
            reinterpret_cast<const std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
        for (int x = 0; x < width; ++x, out += 4) {
            const std::uint32_t p = row[x];
            const std::uint32_t a = p >> 24;
            if (a == 255 || a == 0) {  // nothing to undo
                // Shifting the word, not picking its bytes, gives R, G, B, A order on either
                // endianness.
                out[0] = static_cast<std::uint8_t>(p >> 16);
                out[1] = static_cast<std::uint8_t>(p >> 8);
                out[2] = static_cast<std::uint8_t>(p);
                out[3] = static_cast<std::uint8_t>(a);
                continue;
            }
            const std::uint32_t f = unpremultiply_factors[a];
            out[0] = unpremultiply((p >> 16) & 0xFF, f);
            out[1] = unpremultiply((p >> 8) & 0xFF, f);
            out[2] = unpremultiply(p & 0xFF, f);
            out[3] = static_cast<std::uint8_t>(a);
        }
    }

    std::unique_ptr<spng_ctx, SpngRelease> ctx(spng_ctx_new(SPNG_CTX_ENCODER));
    if (!ctx) return std::nullopt;
    // The PNG grows in memory owned by libspng until it is fetched below.
    spng_set_option(ctx.get(), SPNG_ENCODE_TO_BUFFER, 1);
    spng_set_option(ctx.get(), SPNG_IMG_COMPRESSION_LEVEL, options.compression_level);
    spng_set_option(ctx.get(), SPNG_FILTER_CHOICE, options.filters);
    spng_set_option(ctx.get(), SPNG_IMG_COMPRESSION_STRATEGY, options.strategy);
    spng_ihdr header{};
    header.width = static_cast<std::uint32_t>(width);
    header.height = static_cast<std::uint32_t>(height);
    header.bit_depth = 8;
    header.color_type = SPNG_COLOR_TYPE_TRUECOLOR_ALPHA;
    spng_set_ihdr(ctx.get(), &header);
    if (spng_encode_image(ctx.get(), rgba.get(), size, SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE) != 0)
        return std::nullopt;
    std::size_t png_size = 0;
    int error = 0;
    // Fetching the buffer passes its ownership to the caller, hence `free`; the string returned is
    // a copy.
    std::unique_ptr<void, decltype(&std::free)> png(
        spng_get_png_buffer(ctx.get(), &png_size, &error), &std::free);
    if (!png || error != 0) return std::nullopt;
    return std::string(static_cast<const char*>(png.get()), png_size);
}

}  // namespace plugin::imaging
