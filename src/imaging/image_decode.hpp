#pragma once

#include <optional>
#include <string_view>

#include "imaging/surface.hpp"

namespace plugin::imaging {

// Images larger than this on either side are refused from their header, before any pixel memory
// is allocated. Keys draw at most 144 pixels a side, so larger pixels are never seen; a
// 512-pixel decode peaks at under 3 MiB, a 4096-pixel one at 128 MiB. Shipped files are 144 or
// smaller and are held to the same bound.
inline constexpr int max_image_side = 512;

// A decoded image: premultiplied ARGB32 pixels owned by one task.
class Image {
public:
    // Takes a surface (a composed canvas may become an image too).
    explicit Image(Surface surface) : surface_(std::move(surface)) {}

    // The size in pixels.
    int width() const { return surface_->width(); }
    int height() const { return surface_->height(); }
    // The pixels, which this image keeps owning.
    RasterSurface* surface() const { return surface_.get(); }

private:
    Surface surface_;
};

// Decodes PNG, JPEG or WebP bytes (told apart by their signature) without throwing. None for
// any other bytes, damaged data, an animated WebP, or an image over `max_image_side` a side.
std::optional<Image> decode_image(std::string_view bytes);

// Decodes an image file shipped with the plugin; bytes that do not decode are a broken
// installation and stop the process with "failed to decode".
Image decode_shipped_image(std::string_view bytes);

}  // namespace plugin::imaging
