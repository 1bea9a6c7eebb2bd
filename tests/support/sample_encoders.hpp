#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Image encoders independent of the code under test (libspng, libjpeg-turbo and libwebp called
// directly), for the tests' sample images and the fuzz seeds. Each returns the file's bytes,
// empty when the library refused.
namespace plugin::test {

struct PngForm {
    std::uint8_t colour_type = 6;  // SPNG_COLOR_TYPE_TRUECOLOR_ALPHA
    std::uint8_t bit_depth = 8;
    std::uint8_t interlace = 0;
};

// A PNG of `width` × `height` from `rows`: the rows as the form stores them (packed samples,
// big-endian at 16 bits, no filter byte). An indexed form gets a palette of four colours, of
// which the first is transparent and the second half-transparent.
std::string encode_png(int width, int height, PngForm form, const std::vector<std::uint8_t>& rows);

struct JpegForm {
    int components = 3;  // 1 grey, 3 RGB, 4 CMYK
    int quality = 95;
    bool progressive = false;
    int restart_rows = 0;  // a restart marker every so many rows of blocks; 0 for none
};

// A JPEG of `width` × `height` from `samples`: `form.components` bytes a pixel, row by row.
std::string encode_jpeg(int width, int height, JpegForm form,
                        const std::vector<std::uint8_t>& samples);

// A WebP of `width` × `height` from straight-alpha RGBA bytes: lossless, or lossy at `quality`.
std::string encode_webp(int width, int height, const std::vector<std::uint8_t>& rgba, bool lossless,
                        float quality = 75.0f);

}  // namespace plugin::test
