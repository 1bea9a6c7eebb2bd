#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vorn_deck {

// Who a WebSocket connection to the host port says it is, by its first frame.
enum class Registrant { plugin, inspector };

// What the host expects now: the registration of the plugin process it started last, and
// the one of the property inspector it shows, if any.
struct ExpectedRegistrations {
    std::string plugin_event = "registerPlugin";
    std::string plugin_uuid;
    std::string inspector_event = "registerPropertyInspector";
    std::optional<std::string> inspector_uuid;
};

// The registrant of a first frame {"event": E, "uuid": U}: the plugin when E and U are the
// plugin's, the inspector when they are the inspector's; nothing for any other frame (not
// JSON, not an object, a member missing or of another type, another event or uuid, an empty
// expected uuid), and the host then closes that connection.
std::optional<Registrant> check_registration(std::string_view frame,
                                             const ExpectedRegistrations& expected);

}  // namespace vorn_deck
