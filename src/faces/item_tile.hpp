#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "faces/draw_caches.hpp"

namespace plugin::faces {

// The 96-pixel image of a pull-item key: the item's icon, its overlay, the equipped mark, the
// exotic or legendary frame and the element badge, grey when the item is not at hand and grey
// mode is on. The byte views must outlive `compose`.
struct ItemTile {
    std::string_view icon;
    std::optional<std::string_view> overlay;
    std::optional<std::string_view> element;
    bool exotic = false;
    bool at_hand = false;
    bool grey_mode = false;
    // The away mark over it (finish_face).
    bool away = false;

    // The PNG data URL of the tile; none when the icon bytes do not decode (so that the key
    // shows no image rather than an empty frame) or the tile cannot be encoded. An overlay or
    // element that does not decode is left out (an element with its shadow). Shipped frames or mark
    // that do not decode stop the process with "failed to decode".
    std::optional<std::string> compose(DrawCaches& caches) const;
};

// The 96-pixel image of a loadout key: its icon alone.
struct LoadoutTile {
    std::string_view icon;
    // The away mark over it (finish_face).
    bool away = false;

    // The PNG data URL of the tile; none when the icon bytes do not decode or the tile cannot
    // be encoded.
    std::optional<std::string> compose(DrawCaches& caches) const;
};

}  // namespace plugin::faces
