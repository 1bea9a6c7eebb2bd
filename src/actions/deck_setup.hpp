#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "host/host_event.hpp"
#include "host/host_link.hpp"

namespace plugin::actions {

// The name of the bundled profile for devices of the host's type `device_type` (as the manifest's
// "Profiles" and switchToProfile name it); none for a type the plugin has no profile for.
std::optional<std::string_view> bundled_profile(std::int64_t device_type);

// A settings page's "Set up my Vorn deck" (sendToPlugin {"setUpDeck": true} from the page of the
// key `event.context`): switches the key's device to the bundled profile of its type, then tells
// the page {"setUpDeck": {"profile": its name}}, or {"profile": null} when the key's device is
// not known or no profile is made for its type, and nothing is switched. Any other "setUpDeck"
// is ignored.
void set_up_deck(const host::HostEvent& event, const host::HostLink& link);

}  // namespace plugin::actions
