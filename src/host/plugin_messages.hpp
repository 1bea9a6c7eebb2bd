#pragma once

#include <boost/json/value.hpp>
#include <string_view>

namespace plugin::host {

// The pseudo-action that receives the plugin-wide messages of the property inspectors.
inline constexpr std::string_view shared_action = "shared";

// Whether a sendToPlugin payload is a plugin-wide message: an object without "action" that
// holds "resetAll", "authorization" with "code" (pairing) or "grayscale" (grey mode). Some hosts
// deliver a property inspector's messages under its key's action instead of "shared"; such a
// payload is handled by the "shared" action whichever key it came from.
bool is_plugin_message(const boost::json::value& payload);

}  // namespace plugin::host
