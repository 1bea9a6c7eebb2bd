#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "raster/surface.hpp"

namespace plugin::test {

// Straight-alpha ARGB pixels, row by row: the input of the sample encoders.
struct Pixels {
    int width = 0, height = 0;
    std::vector<std::uint32_t> argb;

    std::uint32_t at(int x, int y) const { return argb[static_cast<std::size_t>(y * width + x)]; }
};

// A square icon: four opaque quadrants (red, green, blue, yellow).
Pixels quadrant_icon(int side);
// A square of smooth gradients with fine stripes and noise, like a photographic item icon.
Pixels photo_icon(int side);
// A transparent square with a half-transparent white band across its middle rows.
Pixels band_overlay(int side);
// An opaque magenta disc on transparent.
Pixels disc(int side);
// `width` × `height` of one colour.
Pixels solid(int width, int height, std::uint32_t argb);

// Encoders independent of the code under test (sample_encoders.hpp): RGBA PNG, RGB JPEG,
// lossless WebP.
std::string png_bytes(const Pixels& pixels);
std::string jpeg_bytes(const Pixels& pixels, int quality = 95);
std::string webp_lossless_bytes(const Pixels& pixels);

// Decodes standard Base64 (with padding) for checking data URLs; empty on malformed text.
std::string base64_decode(std::string_view text);

// The surface's premultiplied pixels, row by row.
std::vector<std::uint32_t> surface_pixels(const raster::RasterSurface* surface);

}  // namespace plugin::test
