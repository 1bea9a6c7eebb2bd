#pragma once

#include <string_view>

#include "page_server.hpp"

namespace vorn_deck {

// Draws every picture the demo catalogue names, as PNG, under its icon-host path: each
// item's icon (its glyph in its two colours), each loadout's icon, the element badges, the
// overlays and the artifact. Throws std::runtime_error when the catalogue cannot be read.
IconSet draw_demo_icons(std::string_view catalogue_json);

}  // namespace vorn_deck
