#pragma once

#include <boost/json/object.hpp>
#include <boost/json/value.hpp>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "host/dial_texts.hpp"

// The JSON texts of the commands sent to the host, members in the host protocol's order, null
// members written out.
namespace plugin::host::commands {

std::string registration(std::string_view register_event, std::string_view plugin_uuid);
std::string get_global_settings(std::string_view plugin_uuid);
std::string set_global_settings(std::string_view plugin_uuid, const boost::json::object& settings);
std::string set_settings(std::string_view context, const boost::json::value& settings);
std::string get_settings(std::string_view context);
std::string set_title(std::string_view context, std::string_view title);
// `image` is a "data:image/png;base64," URL; none is written as null (the default image).
std::string set_image(std::string_view context, const std::optional<std::string>& image);
std::string set_state(std::string_view context, std::int32_t state);
std::string show_ok(std::string_view context);
std::string show_alert(std::string_view context);
// The layout of a dial's strip: a layout file of the plugin folder ("layouts/figure.json") or a
// built-in one ("$A1").
std::string set_feedback_layout(std::string_view context, std::string_view layout);
// Values of the strip's layout items, by item key: a text for a text item, a data URL or a
// plugin file for a pixmap, a number for a bar.
std::string set_feedback(std::string_view context, const boost::json::object& items);
// What the dial's turn, push, touch and long touch do, every member written ("" for nothing).
std::string set_trigger_description(std::string_view context, const TriggerDescription& trigger);
// A message for the settings page of `context`, a key of `action`.
std::string send_to_property_inspector(std::string_view action, std::string_view context,
                                       const boost::json::value& payload);
// Switches `device` to the plugin's bundled profile `profile` (its name in the manifest).
std::string switch_to_profile(std::string_view plugin_uuid, std::string_view device,
                              std::string_view profile);

}  // namespace plugin::host::commands
