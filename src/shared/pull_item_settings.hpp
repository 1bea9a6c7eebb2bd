#pragma once

#include <boost/json/conversion.hpp>
#include <boost/json/object.hpp>
#include <boost/json/value.hpp>
#include <boost/system/result.hpp>
#include <optional>
#include <string>

namespace plugin::shared {

// The settings of a pull-item key: the picked item's record, every member optional. Written by
// the companion server (picks, item updates) and read by the pull-item keys.
struct PullItemSettings {
    std::optional<std::string> item;
    std::optional<std::string> label;
    std::optional<std::string> subtitle;
    std::optional<std::string> icon;
    std::optional<std::string> overlay;
    std::optional<std::string> element;
    std::optional<bool> inventory;
    std::optional<bool> is_exotic;
};

// Absent or null members are unset; other members are ignored; a member of the wrong type, or
// settings that are not an object (null counts as empty), do not fit.
boost::system::result<PullItemSettings> tag_invoke(boost::json::try_value_to_tag<PullItemSettings>,
                                                   const boost::json::value& value);

// The eight members in the order item, label, subtitle, icon, overlay, element, inventory,
// isExotic; unset ones as null.
boost::json::object to_json(const PullItemSettings& settings);

}  // namespace plugin::shared
