/*
 * Builds the JSON text of each command for the host and returns it as a string; nothing is sent,
 * queued or remembered here. Plain commands go through two helpers, one for an event with a
 * context and one that adds a payload, while commands with other top-level members fill their own
 * object. Boost.JSON objects keep insertion order, so the order in which members are emplaced is
 * the order on the wire. The image command alone joins its text by hand, to avoid copying a large
 * string several times.
 */
#include "host/host_commands.hpp"

#include <boost/json/serialize.hpp>

namespace plugin::host::commands {
namespace json = boost::json;

namespace {

std::string event_with_context(std::string_view event, std::string_view context) {
    return json::serialize(json::object{{"event", event}, {"context", context}});
}

// `payload` is taken by value so that a temporary moves through into the object; a caller passing
// a const reference pays for one copy of its document.
std::string with_payload(std::string_view event, std::string_view context, json::value payload) {
    json::object obj;
    obj.reserve(3);
    obj.emplace("event", event);
    obj.emplace("context", context);
    obj.emplace("payload", std::move(payload));
    return json::serialize(obj);
}

}  // namespace

// This frame names the plugin under "uuid" instead of "context", so event_with_context cannot
// build it; the event name is the caller's.
std::string registration(std::string_view register_event, std::string_view plugin_uuid) {
    return json::serialize(json::object{{"event", register_event}, {"uuid", plugin_uuid}});
}

std::string get_global_settings(std::string_view plugin_uuid) {
    return event_with_context("getGlobalSettings", plugin_uuid);
}

std::string set_global_settings(std::string_view plugin_uuid, const json::object& settings) {
    return with_payload("setGlobalSettings", plugin_uuid, settings);
}

std::string set_settings(std::string_view context, const json::value& settings) {
    return with_payload("setSettings", context, settings);
}

std::string get_settings(std::string_view context) {
    return event_with_context("getSettings", context);
}

// For context "k1" and title "Hi" the payload is
// {"title":"Hi","image":null,"target":null,"state":null}.
std::string set_title(std::string_view context, std::string_view title) {
    return with_payload(
        "setTitle", context,
        json::object{
            {"title", title}, {"image", nullptr}, {"target", nullptr}, {"state", nullptr}});
}

namespace {

// Whether the serializer writes `text` as it is: printable ASCII without the quote and the
// backslash. Every byte is looked at (no early exit), which lets the compiler check 16 at once.
bool needs_no_escape(std::string_view text) {
    unsigned char escaped = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        // The unsigned subtraction folds both range ends into one test: 0x1f wraps to 0xff and
        // 0x7f gives 0x5f, both flagged, while 0x7e gives 0x5e and passes. A byte flagged without
        // need only costs the slower path through the serializer.
        escaped |= static_cast<unsigned char>((static_cast<unsigned char>(c - 0x20) >= 0x5f) |
                                              (c == '"') | (c == '\\'));
    }
    return escaped == 0;
}

}  // namespace

std::string set_image(std::string_view context, const std::optional<std::string>& image) {
    // Written straight into one string of the final size: an image is a data URL of some 20 KB,
    // which a JSON value would copy twice before the serializer copies it into a string grown by
    // doubling.
    constexpr std::string_view head = R"({"event":"setImage","context":)";
    constexpr std::string_view title = R"(,"payload":{"title":null,"image":)";
    // The two braces close the payload and then the whole command.
    constexpr std::string_view tail = R"(,"target":null,"state":null}})";
    const std::string context_text = json::serialize(json::string_view(context));
    // Empty text marks an image that can be copied as it is. The other two cases are never empty,
    // since "null" has four characters and a serialized string has at least its quotes, so
    // `*image` is read below only when there is an image.
    const std::string image_text = !image ? std::string("null")
                                   : needs_no_escape(*image)
                                       ? std::string()
                                       : json::serialize(json::string_view(*image));
    std::string frame;
    // The 2 counts the quotes added around a raw image. The sum is the exact length, so no append
    // below has to reallocate.
    frame.reserve(head.size() + context_text.size() + title.size() + tail.size() +
                  (image_text.empty() ? image->size() + 2 : image_text.size()));
    frame += head;
    frame += context_text;
    frame += title;
    if (image_text.empty()) {
        frame += '"';
        frame += *image;
        frame += '"';
    } else {
        frame += image_text;
    }
    frame += tail;
    return frame;
}

std::string set_state(std::string_view context, std::int32_t state) {
    return with_payload("setState", context, json::object{{"state", state}});
}

std::string show_ok(std::string_view context) {
    return event_with_context("showOk", context);
}

std::string show_alert(std::string_view context) {
    return event_with_context("showAlert", context);
}

std::string set_feedback_layout(std::string_view context, std::string_view layout) {
    return with_payload("setFeedbackLayout", context, json::object{{"layout", layout}});
}

std::string set_feedback(std::string_view context, const json::object& items) {
    return with_payload("setFeedback", context, items);
}

std::string set_trigger_description(std::string_view context, const TriggerDescription& trigger) {
    json::object payload;
    payload.reserve(4);
    payload.emplace("rotate", trigger.rotate);
    payload.emplace("push", trigger.push);
    payload.emplace("touch", trigger.touch);
    payload.emplace("longTouch", trigger.long_touch);
    return with_payload("setTriggerDescription", context, std::move(payload));
}

// "action" comes before "event" here, which with_payload cannot produce. The payload may be any
// JSON value, not just an object.
std::string send_to_property_inspector(std::string_view action, std::string_view context,
                                       const json::value& payload) {
    json::object obj;
    obj.reserve(4);
    obj.emplace("action", action);
    obj.emplace("event", "sendToPropertyInspector");
    obj.emplace("context", context);
    obj.emplace("payload", payload);
    return json::serialize(obj);
}

// The context is the plugin's own id, not a key's; the device to switch travels in its own member
// beside it.
std::string switch_to_profile(std::string_view plugin_uuid, std::string_view device,
                              std::string_view profile) {
    json::object obj;
    obj.reserve(4);
    obj.emplace("event", "switchToProfile");
    obj.emplace("context", plugin_uuid);
    obj.emplace("device", device);
    obj.emplace("payload", json::object{{"profile", profile}});
    return json::serialize(obj);
}

}  // namespace plugin::host::commands
