#pragma once

#include <boost/json/conversion.hpp>
#include <boost/json/value.hpp>
#include <boost/system/result.hpp>
#include <optional>

#include "actions/web_app_key.hpp"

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
class RandomizeAction final : public WebAppKey {
public:
    using WebAppKey::WebAppKey;
    // Queues "randomize" with "weaponsOnly" (null when unset or when the settings do not fit),
    // when a web-app connection is open.
    boost::asio::awaitable<void> key_down(host::HostEvent event, host::HostLink link) override;
    // Shows OK when the press sent its request, else the alert.
    boost::asio::awaitable<void> key_up(host::HostEvent event, host::HostLink link) override;
};

}  // namespace plugin::actions
