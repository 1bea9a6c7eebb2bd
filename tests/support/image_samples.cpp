#include "support/image_samples.hpp"

#include <spng.h>
#include <webp/encode.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
// clang-format off
#include <jpeglib.h>
// clang-format on
#include <openssl/evp.h>

namespace plugin::test {

namespace {

std::vector<std::uint8_t> rgba_bytes(const Pixels& p) {
    std::vector<std::uint8_t> out;
    out.reserve(p.argb.size() * 4);
    for (std::uint32_t v : p.argb) {
        out.push_back(static_cast<std::uint8_t>(v >> 16));
        out.push_back(static_cast<std::uint8_t>(v >> 8));
        out.push_back(static_cast<std::uint8_t>(v));
        out.push_back(static_cast<std::uint8_t>(v >> 24));
    }
    return out;
}

}  // namespace

Pixels quadrant_icon(int side) {
    Pixels p{side, side, {}};
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            const bool right = x >= side / 2, bottom = y >= side / 2;
            p.argb.push_back(!bottom ? (right ? 0xFF20C040 : 0xFFE03020)
                                     : (right ? 0xFFF0D020 : 0xFF2040E0));
        }
    return p;
}

Pixels photo_icon(int side) {
    Pixels p{side, side, {}};
    std::uint32_t seed = 12345;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            seed = seed * 1664525u + 1013904223u;
            const int noise = static_cast<int>(seed >> 30) - 2;
            auto channel = [&](int v) {
                return static_cast<std::uint32_t>(std::clamp(v + noise, 0, 255));
            };
            const int stripe = (x + y) % 6 < 3 ? 24 : 0;
            p.argb.push_back(0xFF000000u | channel(x * 255 / side) << 16 |
                             channel(y * 255 / side + stripe) << 8 | channel(128 + stripe));
        }
    return p;
}

Pixels band_overlay(int side) {
    Pixels p{side, side, {}};
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            p.argb.push_back(y >= side * 3 / 8 && y < side * 5 / 8 ? 0x80FFFFFF : 0);
    return p;
}

Pixels disc(int side) {
    Pixels p{side, side, {}};
    const double c = (side - 1) / 2.0, r = side / 2.0 - 1;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            p.argb.push_back((x - c) * (x - c) + (y - c) * (y - c) <= r * r ? 0xFFE020E0 : 0);
    return p;
}

Pixels solid(int width, int height, std::uint32_t argb) {
    return Pixels{width, height,
                  std::vector<std::uint32_t>(static_cast<std::size_t>(width * height), argb)};
}

std::string png_bytes(const Pixels& pixels) {
    auto rgba = rgba_bytes(pixels);
    std::unique_ptr<spng_ctx, decltype(&spng_ctx_free)> ctx(spng_ctx_new(SPNG_CTX_ENCODER),
                                                            &spng_ctx_free);
    spng_set_option(ctx.get(), SPNG_ENCODE_TO_BUFFER, 1);
    spng_ihdr header{};
    header.width = static_cast<std::uint32_t>(pixels.width);
    header.height = static_cast<std::uint32_t>(pixels.height);
    header.bit_depth = 8;
    header.color_type = SPNG_COLOR_TYPE_TRUECOLOR_ALPHA;
    spng_set_ihdr(ctx.get(), &header);
    if (spng_encode_image(ctx.get(), rgba.data(), rgba.size(), SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE))
        return {};
    std::size_t size = 0;
    int error = 0;
    std::unique_ptr<void, decltype(&std::free)> png(spng_get_png_buffer(ctx.get(), &size, &error),
                                                    &std::free);
    return std::string(static_cast<const char*>(png.get()), size);
}

std::string jpeg_bytes(const Pixels& pixels, int quality) {
    jpeg_compress_struct info;
    jpeg_error_mgr errors;
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &out, &size);
    info.image_width = static_cast<JDIMENSION>(pixels.width);
    info.image_height = static_cast<JDIMENSION>(pixels.height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    jpeg_start_compress(&info, TRUE);
    std::vector<std::uint8_t> row(static_cast<std::size_t>(pixels.width) * 3);
    while (info.next_scanline < info.image_height) {
        for (int x = 0; x < pixels.width; ++x) {
            const std::uint32_t v = pixels.at(x, static_cast<int>(info.next_scanline));
            row[static_cast<std::size_t>(x) * 3] = static_cast<std::uint8_t>(v >> 16);
            row[static_cast<std::size_t>(x) * 3 + 1] = static_cast<std::uint8_t>(v >> 8);
            row[static_cast<std::size_t>(x) * 3 + 2] = static_cast<std::uint8_t>(v);
        }
        JSAMPROW r = row.data();
        jpeg_write_scanlines(&info, &r, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::string bytes(reinterpret_cast<const char*>(out), size);
    std::free(out);
    return bytes;
}

std::string webp_lossless_bytes(const Pixels& pixels) {
    auto rgba = rgba_bytes(pixels);
    std::uint8_t* out = nullptr;
    const std::size_t size =
        WebPEncodeLosslessRGBA(rgba.data(), pixels.width, pixels.height, pixels.width * 4, &out);
    std::string bytes(reinterpret_cast<const char*>(out), size);
    WebPFree(out);
    return bytes;
}

std::string base64_decode(std::string_view text) {
    if (text.size() % 4 != 0) return {};
    std::string bytes(text.size() / 4 * 3, '\0');
    const int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(bytes.data()),
                                  reinterpret_cast<const unsigned char*>(text.data()),
                                  static_cast<int>(text.size()));
    if (n < 0) return {};
    std::size_t padding = 0;
    while (padding < text.size() && padding < 2 && text[text.size() - 1 - padding] == '=')
        ++padding;
    bytes.resize(static_cast<std::size_t>(n) - padding);
    return bytes;
}

std::vector<std::uint32_t> surface_pixels(const imaging::RasterSurface* surface) {
    return std::vector<std::uint32_t>(surface->data(), surface->data() + surface->size());
}

}  // namespace plugin::test
