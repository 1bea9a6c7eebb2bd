#pragma once

#include <optional>
#include <string_view>

#include "codec/image_bounds.hpp"
#include "raster/surface.hpp"

namespace plugin::codec {

// Decodes PNG, JPEG or WebP bytes (told apart by their signature) without throwing. None for
// any other bytes, damaged data, an animated WebP, or an image beyond the bounds of
// image_bounds.hpp (refused from its header).
std::optional<raster::Image> decode_image(std::string_view bytes);

// Decodes an image file shipped with the plugin; bytes that do not decode are a broken
// installation and stop the process with "failed to decode".
raster::Image decode_shipped_image(std::string_view bytes);

}  // namespace plugin::codec
