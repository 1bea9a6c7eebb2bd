#pragma once

#include <filesystem>
#include <string>

#include "async/clock.hpp"
#include "faces/draw_caches.hpp"
#include "net/icons.hpp"

namespace plugin::actions {

// What the keys keep from one draw to the next: where icons come from (the icon host, the disk
// cache, the downloads that failed lately) and what drawing keeps (typefaces, decoded images,
// encoders). Made once at start and handed to the actions with make_action_registry; a test
// makes its own. Outlives the actions; any thread.
struct KeyCaches {
    // Icons from `icon_host`, cached in `cache_directory`, failures held on `clock` (which must
    // outlive the caches).
    KeyCaches(std::string icon_host, std::filesystem::path cache_directory,
              const async::Clock& clock)
        : icons(std::move(icon_host), std::move(cache_directory), clock) {}

    net::Icons icons;
    faces::DrawCaches drawing;
};

}  // namespace plugin::actions
