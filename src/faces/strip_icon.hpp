#pragma once

#include <optional>
#include <string>

#include "faces/draw_caches.hpp"

namespace plugin::faces {

// The side of a picture on a dial's strip: the strip layouts' 48-pixel icon item at twice its
// size, which the host shows sharp on the strip and on a high-density screen. An item tile (96
// pixels) is one as it is.
inline constexpr int strip_icon_side = 96;

// The plugin image file `path` (a key background, a key's default image) as a picture of a
// dial's strip: stretched over a canvas of strip_icon_side, as a PNG data URL; none when it
// cannot be encoded. The file is read as new_canvas reads it. With the away mark when `away`.
std::optional<std::string> strip_icon(DrawCaches& caches, const std::string& path, bool away);

}  // namespace plugin::faces
