#pragma once

#include <boost/json/value.hpp>
#include <string_view>

#include "host/kind_facts.hpp"

namespace plugin::host {

// The pseudo-action that receives the plugin-wide messages of the property inspectors.
inline constexpr std::string_view shared_action = "shared";
// Its facts: no key is of it, so it is not in the table of kinds nor in the manifest.
inline constexpr KindFacts shared_kind{.uuid = shared_action};

// Whether a sendToPlugin payload is a plugin-wide message: an object without "action" that
// holds "resetAll", "authorization" with "code" (pairing), "grayscale" (grey mode) or
// "setUpDeck" (the key's device switched to the bundled profile). The pages
// send it under their key's own action, and hosts deliver a page's messages under its key's
// action whatever it names; such a payload is handled by the "shared" action whichever of the
// plugin's actions it came under, "shared" included.
bool is_plugin_message(const boost::json::value& payload);

}  // namespace plugin::host
