#pragma once

#include <cstdint>

namespace plugin::codec {

// The largest image decoded, by what it costs decoded: at most `max_image_side` pixels a side
// and `max_image_pixels` pixels in all (4 MiB of pixels). An icon of any shape within that draws;
// keys are 144 pixels at most, so larger pixels are never seen. Checked from the header, before
// the pixels' memory is taken; shipped files are held to the same bound.
inline constexpr int max_image_side = 4096;
inline constexpr std::int64_t max_image_pixels = std::int64_t{1} << 20;

// Whether an image of `width` × `height` pixels is decoded.
constexpr bool within_image_bounds(std::int64_t width, std::int64_t height) {
    return width > 0 && height > 0 && width <= max_image_side && height <= max_image_side &&
           width * height <= max_image_pixels;
}

}  // namespace plugin::codec
