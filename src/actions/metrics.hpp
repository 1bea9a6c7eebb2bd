#pragma once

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

// The key image of a metric that draws on a file of its own (every one but the battle pass):
// `figure` on the metric's background; none when it cannot be encoded. Each image and picture
// here has the away mark when `away`.
std::optional<std::string> metric_image(faces::DrawCaches& caches, Metric which,
                                        std::int32_t figure, bool away);
// The battle-pass key image: `figure` over the artifact icon `icon` (its bytes) and the shipped
// shadow; none when the icon does not decode or the image cannot be encoded.
std::optional<std::string> battle_pass_image(faces::DrawCaches& caches, std::string_view icon,
                                             std::int32_t figure, bool away);

// The picture of the battle pass on a dial's strip: the artifact icon `icon` (its bytes) under
// the shipped shadow; none when the icon does not decode or the picture cannot be encoded.
std::optional<std::string> battle_pass_strip_icon(faces::DrawCaches& caches, std::string_view icon,
                                                  bool away);

// A metrics key's draw: the figure that the settings' "metric" names (none: "vanguard"; a key
// without cached settings shows it too) from the global "metrics" entry, on the key or on its
// dial's strip; a battle-pass key fetches its artifact icon (disk cache first). Nothing without
// usable data, for settings that do not fit, an unknown metric, or a battle-pass key without an
// icon that can be fetched and decoded. Presses and touches do nothing, so the kind is a
// DrawnKey as it is, whose dial turns through the metrics (turn_metrics).
std::unique_ptr<KeyDraw> begin_metrics_draw(const DrawInput& in);

// A turn of a metrics dial: the nine metrics in the settings page's order, written into
// "metric" as the page writes it.
std::optional<boost::json::value> turn_metrics(const boost::json::value& settings,
                                               std::int32_t ticks);

}  // namespace plugin::actions
