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

// The activity figures of the inventory summary: the global settings entry "metrics". Every
// figure but "triumphsActive" is required; all are signed 32-bit integers.
struct Metrics {
    std::int32_t vanguard = 0;
    std::int32_t gambit = 0;
    std::int32_t crucible = 0;
    std::int32_t trials = 0;
    std::int32_t iron_banner = 0;
    std::int32_t gunsmith = 0;
    std::int32_t triumphs = 0;
    // Absent or null shows as 0.
    std::int32_t triumphs_active = 0;
    std::int32_t battle_pass = 0;
    // The artifact icon's path on the game's web host; the battle-pass background.
    std::optional<std::string> artifact_icon;
};

// A metrics key's settings: "metric" names the figure (none: "vanguard").
struct MetricsSettings {
    std::optional<std::string> metric;
};

// The figures a metrics key can show, in the order of the "metric" values.
enum class Metric {
    vanguard,
    gambit,
    crucible,
    trials,
    iron_banner,
    triumphs,
    triumphs_active,
    gunsmith,
    battle_pass,
};

// Non-throwing conversions from JSON: a wrong JSON type, a missing required figure or a number
// that is not a signed 32-bit integer does not fit. Absent or null settings members are unset.
boost::system::result<Metrics> tag_invoke(boost::json::try_value_to_tag<Metrics>,
                                          const boost::json::value& value);
boost::system::result<MetricsSettings> tag_invoke(boost::json::try_value_to_tag<MetricsSettings>,
                                                  const boost::json::value& value);

// The metric named by a "metric" value ("vanguard", ..., "ironBanner", "battlePass").
std::optional<Metric> metric(std::string_view name);

// The figure a metric shows.
std::int32_t metric_value(const Metrics& metrics, Metric which);

// Composes the key for `name` (none: "vanguard") from the global "metrics" entry and queues
// setImage. A battle-pass key awaits its artifact icon (disk cache first). Sends nothing without
// usable data, for an unknown metric, for a battle-pass key whose icon is missing, cannot be
// fetched or does not decode, or when a newer draw of the key began meanwhile
// (`async::key_draws`).
boost::asio::awaitable<void> draw_metrics_key(std::string context, host::HostLink host,
                                              std::optional<std::string> name);

// Shows one activity figure (a key without cached settings shows "vanguard" after a change of
// the global settings); presses, dials and touches do nothing.
class MetricsAction final : public AsyncDisplayKey<MetricsSettings> {
public:
    static constexpr std::string_view action_uuid = "com.vorn.streamdeck.metrics";

    MetricsAction() : AsyncDisplayKey("metrics draw", "metrics redraw") {}
    std::string_view uuid() const override { return action_uuid; }

private:
    // Draws the figure that the settings' "metric" names, as draw_metrics_key does.
    boost::asio::awaitable<void> draw(async::KeyDraws::Ticket ticket, std::string context,
                                      host::HostLink host, MetricsSettings settings) const override;
};

}  // namespace plugin::actions
