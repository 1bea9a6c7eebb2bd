#pragma once

#include <cairo.h>
#include <spng.h>

#include <string>

namespace plugin::util {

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

// Encodes an ARGB32 image surface as an 8-bit RGBA PNG (alpha unpremultiplied). Encoding
// memory-resident pixels of a valid surface does not fail; an empty string means no memory.
std::string encode_png(cairo_surface_t* surface, const PngOptions& options = {});

}  // namespace plugin::util
