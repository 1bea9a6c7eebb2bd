#pragma once

#include <string_view>

namespace plugin::host {

// Which host events draw the keys of a kind; none for a kind whose keys the plugin does not draw.
struct DrawEvents {
    bool appear = false;           // willAppear
    bool settings = false;         // didReceiveSettings
    bool global_settings = false;  // didReceiveGlobalSettings
    bool uncached_keys = false;    // a key without cached settings is drawn with null settings
};

// Where a key of the kind can be placed.
struct Controllers {
    bool keypad = false;
    bool encoder = false;
};

// The fixed facts of one kind of key. The kinds' facts are made by the build from the table of
// kinds (plugin/kinds.json, into actions/kinds.hpp) and handed to each action at construction;
// their texts are literals. Read only, from any thread.
struct KindFacts {
    std::string_view uuid;
    Controllers controllers{};
    // Whether the key works through the web app: its settings page then shows the pairing and
    // the link to the web app, which the dispatcher sends it while it is open.
    bool uses_web_app = false;
    // Milliseconds a key must be held for `long_press`; 0 turns long-press detection off.
    float long_press_ms = 0.0f;
    DrawEvents draws{};
    // The layout of a dial's strip (the manifest's Encoder "layout"), sent when a dial of the
    // kind appears; empty for a kind that is not on dials.
    std::string_view dial_layout{};
};

}  // namespace plugin::host
