#pragma once

#include <cairo.h>
#include <spng.h>

#include <optional>
#include <string>

namespace plugin::imaging {

// zlib level and row filters of the PNG encoder. The defaults are the measured best trade of
// encoding time against data-URL size for key images (see bench/key_imagery_bench.cpp).
struct PngOptions {
    // zlib level, 0 (stored) to 9.
    int compression_level = 1;
    // Row filters the encoder may choose from (libspng's SPNG_FILTER_CHOICE flags).
    int filters = SPNG_FILTER_CHOICE_NONE;
    // zlib strategy: 0 default, 1 filtered, 2 Huffman only, 3 run-length.
    int strategy = 0;
};

// Encodes an ARGB32 image surface as an 8-bit RGBA PNG (alpha unpremultiplied). None for a
// surface that is not a sound ARGB32 image surface (in an error state, of another format or
// kind) and when the encoder fails.
std::optional<std::string> encode_png(cairo_surface_t* surface, const PngOptions& options = {});

}  // namespace plugin::imaging
