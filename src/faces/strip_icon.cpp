#include "faces/strip_icon.hpp"

#include "codec/data_url.hpp"
#include "faces/key_canvas.hpp"

namespace plugin::faces {

std::optional<std::string> strip_icon(DrawCaches& caches, const std::string& path) {
    auto canvas = new_canvas(caches, path, std::nullopt, strip_icon_side);
    return codec::to_data_url(caches.encoders, canvas.surface.get());
}

}  // namespace plugin::faces
