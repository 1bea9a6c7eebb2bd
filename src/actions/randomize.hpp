#pragma once

#include <boost/json/conversion.hpp>
#include <boost/json/value.hpp>
#include <boost/system/result.hpp>
#include <optional>

#include "host/key_action.hpp"
#include "host/web_app_link.hpp"

namespace plugin::actions {

// The settings of a randomize key.
struct RandomizeSettings {
    std::optional<bool> weapons_only;
};

// Absent or null "weaponsOnly" is unset; a value of another type, or settings that are not an
// object (null counts as empty), do not fit.
boost::system::result<RandomizeSettings> tag_invoke(
    boost::json::try_value_to_tag<RandomizeSettings>, const boost::json::value& value);

// Asks the web app to randomize the loadout; acknowledges on the release.
class RandomizeAction final : public host::KeyAction {
public:
    static constexpr std::string_view action_uuid = "com.vorn.streamdeck.randomize";

    // The requests go to `web_app`.
    explicit RandomizeAction(host::WebAppLink web_app) : web_app_(std::move(web_app)) {}

    std::string_view uuid() const override { return action_uuid; }
    bool uses_web_app() const override { return true; }
    // Queues "randomize" with "weaponsOnly" (null when unset or when the settings do not fit).
    boost::asio::awaitable<void> key_down(host::HostEvent event, host::HostLink link) override;
    // Shows OK.
    boost::asio::awaitable<void> key_up(host::HostEvent event, host::HostLink link) override;

private:
    const host::WebAppLink web_app_;
};

}  // namespace plugin::actions
