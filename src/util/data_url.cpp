/*
 * Encodes the surface as a PNG and returns it as a base64 data URL, or none when encoding fails.
 */
#include "util/data_url.hpp"

#include "util/base64.hpp"
#include "util/png_encode.hpp"

namespace plugin::util {

std::optional<std::string> to_data_url(cairo_surface_t* surface) {
    const auto png = encode_png(surface);
    if (!png) return std::nullopt;
    return "data:image/png;base64," + base64_encode(*png);
}

}  // namespace plugin::util
