#pragma once

#include <optional>
#include <string>

#include "codec/png_encode.hpp"

namespace plugin::codec {

// "data:image/png;base64," followed by the Base64 of the surface encoded as a PNG with alpha:
// the form `set_image` sends to the host. None when the surface cannot be encoded
// (`encode_png`): callers then send no image rather than an empty one. The PNG is encoded into
// the reused buffers of `encoders`; the data URL is the one allocation.
std::optional<std::string> to_data_url(PngEncoders& encoders, const raster::RasterSurface* surface,
                                       const PngOptions& options = {});

}  // namespace plugin::codec
