/*
 * Turns one text frame from the host into a HostEvent and answers questions about event kinds.
 * Decoding parses the text, rejects numbers that cannot be written back, finds the kind by name,
 * copies the text members, moves the payload into the event and only then derives the dial members
 * from it. A step that fails gives up the whole frame, so a caller never receives a half-filled
 * event. The name table serves both directions, from wire name to kind and back.
 */
#include "host/host_event.hpp"

#include <algorithm>
#include <array>
#include <boost/json/parse.hpp>
#include <climits>
#include <cmath>
#include <utility>

namespace plugin::host {
namespace json = boost::json;

namespace {

// The size is written out: an entry more than 20 does not compile, but a size larger than the list
// leaves entries with an empty name and the first kind, which a frame with "event":"" would then
// match.
constexpr std::array<std::pair<std::string_view, EventKind>, 20> event_names{{
    {"didReceiveSettings", EventKind::did_receive_settings},
    {"didReceiveGlobalSettings", EventKind::did_receive_global_settings},
    {"keyDown", EventKind::key_down},
    {"keyUp", EventKind::key_up},
    {"dialDown", EventKind::dial_down},
    {"dialUp", EventKind::dial_up},
    {"dialRotate", EventKind::dial_rotate},
    {"dialPress", EventKind::dial_press},
    {"touchTap", EventKind::touch_tap},
    {"willAppear", EventKind::will_appear},
    {"willDisappear", EventKind::will_disappear},
    {"titleParametersDidChange", EventKind::title_parameters_did_change},
    {"deviceDidConnect", EventKind::device_did_connect},
    {"deviceDidDisconnect", EventKind::device_did_disconnect},
    {"applicationDidLaunch", EventKind::application_did_launch},
    {"applicationDidTerminate", EventKind::application_did_terminate},
    {"systemDidWakeUp", EventKind::system_did_wake_up},
    {"propertyInspectorDidAppear", EventKind::property_inspector_did_appear},
    {"propertyInspectorDidDisappear", EventKind::property_inspector_did_disappear},
    {"sendToPlugin", EventKind::send_to_plugin},
}};

// settings() returns a reference, so its "absent" answer needs an object that outlives the call.
const json::value null_value;

// Copies an optional text member into `out`; false when present with another type.
bool read_text(const json::object& obj, std::string_view key, std::string& out) {
    const json::value* v = obj.if_contains(key);
    // A null member counts as absent: `out` keeps what it held and the read succeeds.
    if (!v || v->is_null()) return true;
    const json::string* s = v->if_string();
    if (!s) return false;
    out.assign(s->data(), s->size());
    return true;
}

// Reads an optional boolean member into `out`; false when present with another type.
bool read_flag(const json::object& obj, std::string_view key, bool& out) {
    const json::value* v = obj.if_contains(key);
    if (!v || v->is_null()) return true;
    if (!v->is_bool()) return false;
    out = v->get_bool();
    return true;
}

// A whole number held to the 32-bit range; none for anything else.
std::optional<std::int32_t> whole_number(const json::value& v) {
    constexpr std::int64_t low = INT32_MIN, high = INT32_MAX;
    // Clamping comes before the cast, which would otherwise drop the high bits: 5000000000 becomes
    // 2147483647, not 705032704.
    if (v.is_int64()) return static_cast<std::int32_t>(std::clamp(v.get_int64(), low, high));
    // The parser uses the unsigned kind only for numbers too large for int64, so such a value is
    // above the 32-bit range. A number written as 3.0 is a double and is refused.
    if (v.is_uint64()) return INT32_MAX;
    return std::nullopt;
}

// The members of a dial or touch event that its handlers read; false when one does not fit.
bool read_dial_members(const json::object& payload, HostEvent& event) {
    // A false return can leave `event` partly filled; decode_event then discards it.
    if (!read_flag(payload, "pressed", event.pressed) || !read_flag(payload, "hold", event.hold)) {
        return false;
    }
    if (const json::value* ticks = payload.if_contains("ticks"); ticks && !ticks->is_null()) {
        const auto read = whole_number(*ticks);
        if (!read) return false;
        event.ticks = *read;
    }
    if (const json::value* at = payload.if_contains("tapPos"); at && !at->is_null()) {
        const json::array* xy = at->if_array();
        // Exactly two coordinates are required, and the position is set only once both are read:
        // [100, 50] is taken, [100.5, 50] refuses the event.
        if (!xy || xy->size() != 2) return false;
        const auto x = whole_number((*xy)[0]), y = whole_number((*xy)[1]);
        if (!x || !y) return false;
        event.tap_position = std::array<std::int32_t, 2>{*x, *y};
    }
    return true;
}

// False when `v` holds a number that JSON cannot write back (1e400 reads as infinity).
// The parser's depth limit bounds the recursion.
bool finite_numbers(const json::value& v) {
    switch (v.kind()) {
        case json::kind::double_:
            return std::isfinite(v.get_double());
        case json::kind::array:
            for (const json::value& e : v.get_array()) {
                if (!finite_numbers(e)) return false;
            }
            return true;
        case json::kind::object:
            for (const auto& member : v.get_object()) {
                if (!finite_numbers(member.value())) return false;
            }
            return true;
        // Integers, texts, booleans and null cannot hold an infinity.
        default:
            return true;
    }
}

}  // namespace

// The reference points into this event's payload, or to the shared null, so it must not be used
// after the event is gone or its payload replaced.
const json::value& HostEvent::settings() const {
    const json::object* p = payload.if_object();
    if (!p) return null_value;
    const json::value* s = p->if_contains("settings");
    return s ? *s : null_value;
}

std::string HostEvent::application() const {
    const json::object* p = payload.if_object();
    if (!p) return {};
    const json::value* a = p->if_contains("application");
    const json::string* s = a ? a->if_string() : nullptr;
    return s ? std::string(*s) : std::string{};
}

// The view is of a string literal in the table and stays valid for the whole run; a kind with no
// entry gives an empty view.
std::string_view event_name(EventKind kind) {
    for (const auto& [name, k] : event_names) {
        if (k == kind) return name;
    }
    return {};
}

bool is_player_input(EventKind kind) {
    switch (kind) {
        case EventKind::key_down:
        case EventKind::key_up:
        case EventKind::dial_down:
        case EventKind::dial_up:
        case EventKind::dial_rotate:
        case EventKind::dial_press:
        case EventKind::touch_tap:
            return true;
        default:
            return false;
    }
}

PressEdge press_edge(const HostEvent& event) {
    switch (event.kind) {
        case EventKind::key_down:
        case EventKind::dial_down:
            return PressEdge::press;
        case EventKind::key_up:
        case EventKind::dial_up:
            return PressEdge::release;
        case EventKind::dial_press:
            // `pressed` is consulted for dialPress alone: a dial turned while pushed has it set
            // too, yet begins no press. A dialPress without the member keeps the default false and
            // counts as a release.
            return event.pressed ? PressEdge::press : PressEdge::release;
        default:
            return PressEdge::none;
    }
}

std::optional<HostEvent> decode_event(std::string_view text) {
    // With an error code, malformed text is reported through `ec` instead of thrown; text left
    // over after the first JSON value is an error as well.
    boost::system::error_code ec;
    json::value doc = json::parse(text, ec);
    // The check covers the whole document, so an infinite number refuses the frame even in a
    // member that nothing here reads.
    if (ec || !finite_numbers(doc)) return std::nullopt;
    json::object* obj = doc.if_object();
    if (!obj) return std::nullopt;
    const json::value* ev = obj->if_contains("event");
    const json::string* name = ev ? ev->if_string() : nullptr;
    if (!name) return std::nullopt;

    HostEvent event;
    bool known = false;
    for (const auto& [n, k] : event_names) {
        if (n == *name) {
            event.kind = k;
            known = true;
            break;
        }
    }
    if (!known) return std::nullopt;
    if (!read_text(*obj, "action", event.action) || !read_text(*obj, "context", event.context) ||
        !read_text(*obj, "device", event.device)) {
        return std::nullopt;
    }
    if (json::value* payload = obj->if_contains("payload")) {
        if (!payload->is_object() && !payload->is_null()) return std::nullopt;
        // Moving spares a copy of what may be a large document, and is possible because `doc` is
        // local and its payload is not read again.
        event.payload = std::move(*payload);
    }
    if (event.kind == EventKind::device_did_connect) {
        json::value* info = obj->if_contains("deviceInfo");
        // The device's description replaces any payload taken above; when it is missing or not an
        // object, that payload stays.
        if (info && info->is_object()) event.payload = std::move(*info);
    }
    // This pointer is taken after the last assignment to `event.payload`; taken earlier, it could
    // point at an object that has since been replaced.
    const json::object* payload = event.payload.if_object();
    if (payload) {
        const json::value* controller = payload->if_contains("controller");
        event.on_dial =
            controller && controller->is_string() && controller->get_string() == "Encoder";
    }
    switch (event.kind) {
        case EventKind::dial_down:
        case EventKind::dial_up:
        case EventKind::dial_rotate:
        case EventKind::dial_press:
        case EventKind::touch_tap:
            // A dial event without a payload passes with its defaults, 0 ticks and not pressed.
            // Other kinds skip this check, so a keyDown with a text under "ticks" is still
            // decoded.
            if (payload && !read_dial_members(*payload, event)) return std::nullopt;
            break;
        default:
            break;
    }
    return event;
}

}  // namespace plugin::host
