#pragma once

#include <optional>
#include <string_view>

#include "imaging/image_bounds.hpp"
#include "imaging/surface.hpp"

namespace plugin::imaging {

// Decodes PNG, JPEG or WebP bytes (told apart by their signature) without throwing. None for
// any other bytes, damaged data, an animated WebP, or an image beyond the bounds of
// image_bounds.hpp (refused from its header).
std::optional<Image> decode_image(std::string_view bytes);

// Decodes an image file shipped with the plugin; bytes that do not decode are a broken
// installation and stop the process with "failed to decode".
Image decode_shipped_image(std::string_view bytes);

}  // namespace plugin::imaging
