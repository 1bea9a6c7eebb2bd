#pragma once

#include <boost/json/array.hpp>
#include <boost/json/object.hpp>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "dial_layouts.hpp"

namespace vorn_deck {

// What the plugin set for one dial since it appeared: the layout it chose (setFeedbackLayout),
// the values and properties of the layout's items (setFeedback, and setTitle and setImage for
// the title and icon items) and its trigger descriptions (setTriggerDescription).
struct DialLook {
    std::optional<std::string> layout;                 // none: the manifest's
    boost::json::object feedback;                      // item key -> {value?, properties}
    std::optional<boost::json::object> triggers;       // none: the manifest's
    std::set<std::string, std::less<>> unknown_items;  // named by setFeedback, told once
};

// Folds a setFeedback payload into `feedback`, as the host keeps it: a text, number or other
// plain value sets the item's value, an object sets the members it names (null takes one
// away), and null for an item forgets what was set for it.
void apply_feedback(boost::json::object& feedback, const boost::json::object& payload);

// Sets one item's value, or takes it away for null: setTitle and setImage on a dial.
void set_item_value(boost::json::object& feedback, std::string_view key,
                    const boost::json::value& value);

// The trigger descriptions a dial shows for a setTriggerDescription payload: those it names,
// the others hidden; the manifest's (`defaults`) for a payload that names none.
boost::json::object trigger_descriptions(const boost::json::object& payload,
                                         const boost::json::object& defaults);

// The items a dial's segment shows: the layout's, each with what was set for it merged over
// it; the title and icon items without a value show `title` and `icon` (a path in the plugin
// folder; none when empty).
boost::json::array face_items(const DialLayout& layout, const boost::json::object& feedback,
                              std::string_view title, std::string_view icon);

}  // namespace vorn_deck
