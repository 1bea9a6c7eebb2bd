/*
 * Turns a surface into a PNG data URL inside the encode callback, because the PNG view is valid
 * only during that call.
 */
#include "codec/data_url.hpp"

#include "codec/base64.hpp"

namespace plugin::codec {

using raster::RasterSurface;

std::optional<std::string> to_data_url(PngEncoders& encoders, const RasterSurface* surface,
                                       const PngOptions& options) {
    return encoders.encode(surface, options,
                           [](std::string_view png) -> std::optional<std::string> {
                               if (png.empty()) return std::nullopt;
                               constexpr std::string_view prefix = "data:image/png;base64,";
                               std::string url;
                               // Base64 writes four characters for every started group of three
                               // bytes: 10 bytes of PNG give 4 * (12 / 3) = 16.
                               url.reserve(prefix.size() + 4 * ((png.size() + 2) / 3) + 1);
                               url = prefix;
                               base64_append(url, png);
                               return url;
                           });
}

}  // namespace plugin::codec
