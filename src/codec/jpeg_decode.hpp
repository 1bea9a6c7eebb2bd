#pragma once

#include <string_view>

#include "raster/surface.hpp"

namespace plugin::codec {

// Decodes JPEG bytes into an opaque ARGB32 surface without throwing and without printing
// libjpeg's warnings. Null for damaged data, an unsupported colour space or an image beyond the
// bounds of image_bounds.hpp (checked from the header, before allocating).
raster::Surface decode_jpeg(std::string_view bytes);

}  // namespace plugin::codec
