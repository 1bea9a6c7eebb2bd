#pragma once

#include <boost/asio/awaitable.hpp>
#include <boost/json/value.hpp>
#include <boost/json/value_to.hpp>
#include <boost/system/result.hpp>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "actions/drawn_key.hpp"
#include "faces/draw_caches.hpp"
#include "host/web_app_link.hpp"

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

// The key image of `view` over `power`, with the away mark when `away`; none when a power text
// the view draws is empty or the image cannot be encoded.
std::optional<std::string> power_image(faces::DrawCaches& caches, const MaxPower& power,
                                       PowerType view, bool away);

// The strip of a power dial: the view's picture (its key background) and figure; "all" shows the
// total with the base and the artifact bonus under it ("1800 +10"). None when a power text the
// view shows is empty, as on a key. The picture has the away mark when `away`.
std::optional<StripFace> power_strip(faces::DrawCaches& caches, const MaxPower& power,
                                     PowerType view, bool away);

// A power key's draw: the view that the settings' "powerType" names (none: "all"), from the
// global "maxPower" entry, on the key or on its dial's strip; nothing without usable data, for
// settings that do not fit or an unknown view.
std::unique_ptr<KeyDraw> begin_power_draw(const DrawInput& in);

// A turn of a power dial: the views in the settings page's order (all, total, base, artifact),
// written into "powerType" as the page writes it.
std::optional<boost::json::value> turn_power(const boost::json::value& settings,
                                             std::int32_t ticks);

// Shows the max power; a press asks the web app for it.
class PowerAction final : public DrawnKey {
public:
    // The requests go to `web_app`.
    PowerAction(const host::KindFacts& facts, KeyCaches& caches, host::WebAppLink web_app)
        : DrawnKey(facts, caches, begin_power_draw, turn_power), web_app_(std::move(web_app)) {}
    // Queues "maxPower" and shows OK, whatever the settings and data, or shows the alert and
    // sends nothing while no web-app connection is open; a dial's push and touch do the same.
    boost::asio::awaitable<void> key_down(host::HostEvent event, host::HostLink host) override;

private:
    const host::WebAppLink web_app_;
};

}  // namespace plugin::actions
