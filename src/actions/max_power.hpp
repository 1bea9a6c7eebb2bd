#pragma once

#include <boost/asio/awaitable.hpp>
#include <boost/json/value.hpp>
#include <boost/json/value_to.hpp>
#include <boost/system/result.hpp>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "actions/display_key.hpp"

namespace plugin::actions {

// The max power of the inventory summary: the global settings entry "maxPower". The two power
// figures are texts drawn as received; all three fields are required.
struct MaxPower {
    std::string total;
    std::string base;
    std::int32_t artifact = 0;
};

// A power key's settings: "powerType" names the view (none: "all").
struct PowerSettings {
    std::optional<std::string> power_type;
};

// The views of a power key, in the order of the "powerType" values.
enum class PowerType { all, total, base, artifact };

// Non-throwing conversions from JSON: a wrong JSON type, a missing field or an artifact bonus
// that is not a signed 32-bit integer does not fit. Absent or null settings members are unset.
boost::system::result<MaxPower> tag_invoke(boost::json::try_value_to_tag<MaxPower>,
                                           const boost::json::value& value);
boost::system::result<PowerSettings> tag_invoke(boost::json::try_value_to_tag<PowerSettings>,
                                                const boost::json::value& value);

// The view named by a "powerType" value ("all", "total", "base", "artifact").
std::optional<PowerType> power_type(std::string_view name);

// Composes the key for `type` (none: "all") from the global "maxPower" entry and queues
// setImage. Sends nothing without usable data, for an unknown type, or when a power text the
// view draws is empty.
void draw_power_key(const std::string& context, const host::HostLink& host,
                    const std::optional<std::string>& type);

// Shows the max power; a press asks the web app for it.
class PowerAction final : public DisplayKey {
public:
    static constexpr std::string_view action_uuid = "com.vorn.streamdeck.power";

    std::string_view uuid() const override { return action_uuid; }
    // Queues "maxPower" and shows OK, whatever the settings and data.
    boost::asio::awaitable<void> key_down(host::HostEvent event, host::HostLink host) override;

private:
    // Draws the view that the settings' "powerType" names; settings that do not fit draw
    // nothing.
    void draw(const std::string& context, const host::HostLink& host,
              const boost::json::value& settings) const override;
};

}  // namespace plugin::actions
