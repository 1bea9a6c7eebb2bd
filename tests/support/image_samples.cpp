/*
 * Makes test images by formula, so they come out the same on every run, and turns them into PNG,
 * JPEG or WebP bytes. The generators fill straight-alpha ARGB pixels row by row; the encoding
 * functions first unpack these into separate channel bytes, dropping alpha for JPEG. Two helpers
 * serve the checking side, by decoding Base64 text and copying a surface's pixels out.
 */
#include "support/image_samples.hpp"

#include <openssl/evp.h>

#include <algorithm>

#include "support/sample_encoders.hpp"

namespace plugin::test {

namespace {

// The pixels as bytes: red, green, blue and, with `alpha`, alpha.
std::vector<std::uint8_t> pixel_bytes(const Pixels& p, bool alpha) {
    std::vector<std::uint8_t> out;
    out.reserve(p.argb.size() * (alpha ? 4 : 3));
    for (std::uint32_t v : p.argb) {
        // The casts keep the low byte after each shift: 0xFFE03020 gives E0, 30, 20 and, with
        // alpha, FF.
        out.push_back(static_cast<std::uint8_t>(v >> 16));
        out.push_back(static_cast<std::uint8_t>(v >> 8));
        out.push_back(static_cast<std::uint8_t>(v));
        if (alpha) out.push_back(static_cast<std::uint8_t>(v >> 24));
    }
    return out;
}

}  // namespace

Pixels quadrant_icon(int side) {
    Pixels p{side, side, {}};
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            // With an odd side the right and bottom quadrants are larger: side 5 splits into 2 and
            // 3.
            const bool right = x >= side / 2, bottom = y >= side / 2;
            p.argb.push_back(!bottom ? (right ? 0xFF20C040 : 0xFFE03020)
                                     : (right ? 0xFFF0D020 : 0xFF2040E0));
        }
    return p;
}

Pixels photo_icon(int side) {
    Pixels p{side, side, {}};
    // A fixed seed makes the noise repeatable; the unsigned arithmetic below wraps around by
    // design.
    std::uint32_t seed = 12345;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            seed = seed * 1664525u + 1013904223u;
            // The top two bits, 0 to 3, become noise of -2 to 1, which is why `channel` clamps to
            // 0..255.
            const int noise = static_cast<int>(seed >> 30) - 2;
            auto channel = [&](int v) {
                return static_cast<std::uint32_t>(std::clamp(v + noise, 0, 255));
            };
            // Diagonal stripes, three pixels on and three off, that brighten green and blue by 24.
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
    // The centre lies between pixels when the side is even: side 72 gives centre 35.5 and radius
    // 35, leaving a small margin. The edge is hard, without anti-aliasing.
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
    return encode_png(pixels.width, pixels.height, PngForm{}, pixel_bytes(pixels, true));
}

std::string jpeg_bytes(const Pixels& pixels, int quality) {
    return encode_jpeg(pixels.width, pixels.height, JpegForm{.quality = quality},
                       pixel_bytes(pixels, false));
}

std::string webp_lossless_bytes(const Pixels& pixels) {
    return encode_webp(pixels.width, pixels.height, pixel_bytes(pixels, true), true);
}

std::string base64_decode(std::string_view text) {
    if (text.size() % 4 != 0) return {};
    std::string bytes(text.size() / 4 * 3, '\0');
    const int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(bytes.data()),
                                  reinterpret_cast<const unsigned char*>(text.data()),
                                  static_cast<int>(text.size()));
    if (n < 0) return {};
    // EVP_DecodeBlock counts padding as decoded zero bytes, so they are taken off here: "TQ=="
    // decodes to 3 bytes, less 2 for the padding, which leaves "M".
    std::size_t padding = 0;
    while (padding < text.size() && padding < 2 && text[text.size() - 1 - padding] == '=')
        ++padding;
    bytes.resize(static_cast<std::size_t>(n) - padding);
    return bytes;
}

std::vector<std::uint32_t> surface_pixels(const raster::RasterSurface* surface) {
    return std::vector<std::uint32_t>(surface->data(), surface->data() + surface->size());
}

}  // namespace plugin::test
