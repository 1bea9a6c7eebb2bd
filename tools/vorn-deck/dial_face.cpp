/*
 * Works out what a dial's face shows from its layout, its feedback, its title and its icon.
 * Feedback builds up call by call in one JSON object keyed by item, and is laid over copies of the
 * layout's items when the face is asked for, so the layout itself stays unchanged.
 */
#include "dial_face.hpp"

#include <array>

namespace vorn_deck {
namespace json = boost::json;

namespace {

constexpr std::array<std::string_view, 4> trigger_keys{"rotate", "push", "touch", "longTouch"};

}  // namespace

// A null drops the item's feedback, a plain value becomes its "value", and an object is merged
// member by member. So {"bar": 40} and then {"bar": {"opacity": 0.5}} leave both the value 40 and
// the opacity.
void apply_feedback(json::object& feedback, const json::object& payload) {
    for (const auto& [key, value] : payload) {
        if (value.is_null()) {
            feedback.erase(key);
            continue;
        }
        json::value& slot = feedback[key];
        // A key seen for the first time gives a null slot, which has to become an object before
        // members are set.
        if (!slot.is_object()) slot = json::object{};
        json::object& item = slot.get_object();
        if (!value.is_object()) {
            item["value"] = value;
            continue;
        }
        for (const auto& [member, given] : value.get_object()) {
            if (given.is_null()) {
                item.erase(member);
            } else {
                item[member] = given;
            }
        }
    }
}

void set_item_value(json::object& feedback, std::string_view key, const json::value& value) {
    apply_feedback(feedback, json::object{{key, json::object{{"value", value}}}});
}

json::object trigger_descriptions(const json::object& payload, const json::object& defaults) {
    json::object shown;
    for (std::string_view key : trigger_keys) {
        const json::value* given = payload.if_contains(key);
        if (given && given->is_string()) shown[key] = given->get_string();
    }
    // All or nothing: one description in the payload is enough to leave out every default.
    return shown.empty() ? defaults : shown;
}

json::array face_items(const DialLayout& layout, const json::object& feedback,
                       std::string_view title, std::string_view icon) {
    json::array items;
    for (const json::value& entry : layout.items) {
        json::object item = entry.get_object();
        // A copy: setting members may move the item's values, its key's text among them.
        const std::string key(item.at("key").get_string());
        if (const json::value* set = feedback.if_contains(key); set && set->is_object()) {
            for (const auto& [member, value] : set->get_object()) {
                // The key and type are the layout's: setFeedback changes what items show, not
                // what they are.
                if (member != "key" && member != "type") item[member] = value;
            }
        }
        // Title and icon only fill a gap, so a value from the layout or the feedback wins.
        if (!item.contains("value")) {
            if (key == "title") item["value"] = title;
            if (key == "icon" && !icon.empty()) item["value"] = icon;
        }
        items.push_back(std::move(item));
    }
    return items;
}

}  // namespace vorn_deck
