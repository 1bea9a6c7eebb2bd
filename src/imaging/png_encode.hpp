#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "imaging/image_decode.hpp"

namespace plugin::imaging {

// The PNG row filter applied to every row, or `adaptive`: per row, the filter whose output has
// the smallest sum of absolute values (the usual heuristic).
enum class PngFilter { none, sub, up, average, paeth, adaptive };

// Deflate level and row filter of the PNG encoder. The defaults are the measured best trade of
// encoding time against data-URL size for display keys (see bench/key_imagery_bench.cpp).
struct PngOptions {
    // Deflate level: 0 stores, 1 is fastest, up to 12 (libdeflate's levels).
    int compression_level = 1;
    PngFilter filter = PngFilter::none;
};

// Tells the encoder that `surface` began as a pixel-for-pixel copy of `background`, a kept image
// that never changes: the leading rows that still equal the background's are then compressed
// once per background, level, filter and thread and reused in later images (the rows above a
// key's text). The surface keeps the background alive.
void note_background(RasterSurface& surface, std::shared_ptr<const Image> background);

// Encodes a surface as an 8-bit RGBA PNG (alpha unpremultiplied). None for no surface and when
// the encoder fails.
std::optional<std::string> encode_png(const RasterSurface* surface, const PngOptions& options = {});

// The same, encoded into buffers of the calling thread that every encode on it reuses: the view
// is valid until the thread's next encode. Empty where `encode_png` gives none.
std::string_view encode_png_reusing(const RasterSurface* surface, const PngOptions& options = {});

}  // namespace plugin::imaging
