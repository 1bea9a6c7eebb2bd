#pragma once

#include <boost/json/object.hpp>
#include <boost/json/value.hpp>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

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
// A message for the settings page of `context`, a key of `action`.
std::string send_to_property_inspector(std::string_view action, std::string_view context,
                                       const boost::json::value& payload);
// Switches `device` to the plugin's bundled profile `profile` (its name in the manifest).
std::string switch_to_profile(std::string_view plugin_uuid, std::string_view device,
                              std::string_view profile);

}  // namespace plugin::host::commands
