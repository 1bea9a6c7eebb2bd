/*
 * Picks a decoder by the leading bytes and yields an image of premultiplied ARGB32 pixels in
 * native byte order. The decoders check the size in the header before they allocate a surface,
 * then have the library write straight into it. A null surface stands for every failure; it
 * becomes an empty optional, or a fatal stop for shipped files.
 */
#include "codec/image_decode.hpp"

#include <spng.h>
#include <webp/decode.h>

#include <cstdint>
#include <memory>

#include "codec/jpeg_decode.hpp"
#include "files/fatal.hpp"

namespace plugin::codec {

using raster::Image;
using raster::make_surface_for_overwrite;
using raster::Surface;

using files::fatal;

namespace {

// substr shortens its count to what is there, so input shorter than the prefix compares unequal.
bool starts_with(std::string_view bytes, std::string_view prefix) {
    return bytes.substr(0, prefix.size()) == prefix;
}

bool is_png(std::string_view b) {
    return starts_with(b, "\x89PNG\r\n\x1a\n");
}
bool is_jpeg(std::string_view b) {
    return starts_with(b, "\xFF\xD8\xFF");
}
bool is_webp(std::string_view b) {
    // The size test comes first because substr(8, 4) throws on fewer than 8 bytes. Bytes 4 to 7
    // hold the RIFF length and are not compared.
    return b.size() >= 12 && starts_with(b, "RIFF") && b.substr(8, 4) == "WEBP";
}

struct SpngRelease {
    void operator()(spng_ctx* ctx) const noexcept { spng_ctx_free(ctx); }
};

Surface decode_png(std::string_view bytes) {
    std::unique_ptr<spng_ctx, SpngRelease> ctx(spng_ctx_new(0));
    if (!ctx) return nullptr;
    // Bounds for the header and for ancillary chunks, so that a hostile file allocates little.
    spng_set_image_limits(ctx.get(), max_image_side, max_image_side);
    spng_set_chunk_limits(ctx.get(), 1u << 24, 1u << 24);
    if (spng_set_png_buffer(ctx.get(), bytes.data(), bytes.size()) != 0) return nullptr;
    spng_ihdr header{};
    if (spng_get_ihdr(ctx.get(), &header) != 0) return nullptr;
    // The limits set above bound each side only; this also bounds the area: 4096 × 256 passes,
    // 4096 × 257 does not.
    if (!within_image_bounds(header.width, header.height)) return nullptr;

    const int width = static_cast<int>(header.width), height = static_cast<int>(header.height);
    Surface surface = make_surface_for_overwrite(width, height);
    if (!surface) return nullptr;
    // RGBA8 takes the four bytes of each ARGB32 pixel: the rows are decoded into the surface and
    // each pixel converted where it lies, so that a large icon costs its pixels once.
    std::size_t size = 0;
    // The decoder writes `size` bytes, so they must fill the surface exactly.
    if (spng_decoded_image_size(ctx.get(), SPNG_FMT_RGBA8, &size) != 0 ||
        size != surface->size() * sizeof(std::uint32_t))
        return nullptr;
    auto* const bytes_out = reinterpret_cast<std::uint8_t*>(surface->data());
    // The TRNS flag applies a tRNS chunk; without it such images would come out opaque.
    if (spng_decode_image(ctx.get(), bytes_out, size, SPNG_FMT_RGBA8, SPNG_DECODE_TRNS) != 0)
        return nullptr;

    std::uint32_t* out = surface->data();
    const std::uint8_t* in = bytes_out;
    for (std::size_t i = 0, n = surface->size(); i < n; ++i, in += 4) {
        // All four bytes are read before out[i] overwrites the same memory.
        const std::uint32_t r = in[0], g = in[1], b = in[2], a = in[3];
        // Premultiplies with rounding: r = 200 at a = 128 gives (25600 + 127) / 255 = 100. The two
        // shortcuts give what the formula would.
        if (a == 255)
            out[i] = 0xFF000000u | r << 16 | g << 8 | b;
        else if (a == 0)
            out[i] = 0;
        else
            out[i] = a << 24 | (r * a + 127) / 255 << 16 | (g * a + 127) / 255 << 8 |
                     (b * a + 127) / 255;
    }
    return surface;
}

Surface decode_webp(std::string_view bytes) {
    WebPDecoderConfig config;
    if (!WebPInitDecoderConfig(&config)) return nullptr;
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
    if (WebPGetFeatures(data, bytes.size(), &config.input) != VP8_STATUS_OK) return nullptr;
    if (config.input.has_animation || !within_image_bounds(config.input.width, config.input.height))
        return nullptr;
    Surface surface = make_surface_for_overwrite(config.input.width, config.input.height);
    if (!surface) return nullptr;
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    // The small letters of the mode ask for premultiplied colour; the byte order is that of a
    // native ARGB32 word.
    config.output.colorspace = MODE_bgrA;
#else
    config.output.colorspace = MODE_Argb;
#endif
    // WebP writes into the surface's memory and does not free it, so the surface stays the owner.
    config.output.is_external_memory = 1;
    config.output.u.RGBA.rgba = reinterpret_cast<std::uint8_t*>(surface->data());
    config.output.u.RGBA.stride = config.input.width * 4;
    config.output.u.RGBA.size = static_cast<std::size_t>(config.output.u.RGBA.stride) *
                                static_cast<std::size_t>(config.input.height);
    const VP8StatusCode status = WebPDecode(data, bytes.size(), &config);
    // Runs before the status test so that failed decodes release too.
    WebPFreeDecBuffer(&config.output);
    if (status != VP8_STATUS_OK) return nullptr;
    return surface;
}

}  // namespace

std::optional<Image> decode_image(std::string_view bytes) {
    Surface surface;
    if (is_png(bytes))
        surface = decode_png(bytes);
    else if (is_jpeg(bytes))
        surface = decode_jpeg(bytes);
    else if (is_webp(bytes))
        surface = decode_webp(bytes);
    // Unknown signatures also end here, as they leave the surface null.
    if (!surface) return std::nullopt;
    return Image(std::move(surface));
}

Image decode_shipped_image(std::string_view bytes) {
    auto image = decode_image(bytes);
    if (!image) fatal("failed to decode");
    return std::move(*image);
}

}  // namespace plugin::codec
