/*
 * Switches a key's device to the bundled profile for its type and reports the outcome to the
 * settings page. The page gets an answer whether or not a switch took place.
 */
#include "actions/deck_setup.hpp"

#include <boost/json/object.hpp>

#include "actions/profiles.hpp"

namespace plugin::actions {
namespace json = boost::json;

std::optional<std::string_view> bundled_profile(std::int64_t device_type) {
    for (const profiles::BundledProfile& profile : profiles::bundled) {
        if (profile.device_type == device_type) return profile.name;
    }
    return std::nullopt;
}

void set_up_deck(const host::HostEvent& event, const host::HostLink& link) {
    const json::object* payload = event.payload.if_object();
    const json::value* asked = payload ? payload->if_contains("setUpDeck") : nullptr;
    // A false or non-boolean value ends here without a reply.
    if (!asked || !asked->is_bool() || !asked->get_bool()) return;

    std::optional<std::string_view> profile;
    const auto device = link.devices().of_key(event.context);
    if (device) profile = bundled_profile(device->type);
    if (profile) link.switch_to_profile(device->device, *profile);
    // Starts as null so the reply carries a "profile" member even when none was found.
    json::value named = nullptr;
    if (profile) named = *profile;
    link.send_to_property_inspector(event.action, event.context,
                                    json::object{{"setUpDeck", {{"profile", std::move(named)}}}});
}

}  // namespace plugin::actions
