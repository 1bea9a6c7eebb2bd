/*
 * Encodes a surface as PNG and wraps it as a base64 data URL, or gives none if encoding fails.
 */
#include "imaging/data_url.hpp"

#include "imaging/base64.hpp"
#include "imaging/png_encode.hpp"

namespace plugin::imaging {

std::optional<std::string> to_data_url(cairo_surface_t* surface) {
    const auto png = encode_png(surface);
    if (!png) return std::nullopt;
    return "data:image/png;base64," + base64_encode(*png);
}

}  // namespace plugin::imaging
