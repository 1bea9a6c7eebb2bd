#include "host/host_event.hpp"

#include <array>
#include <boost/json/parse.hpp>
#include <cmath>
#include <utility>

namespace plugin::host {
namespace json = boost::json;

namespace {

constexpr std::array<std::pair<std::string_view, EventKind>, 18> event_names{{
    {"didReceiveSettings", EventKind::did_receive_settings},
    {"didReceiveGlobalSettings", EventKind::did_receive_global_settings},
    {"keyDown", EventKind::key_down},
    {"keyUp", EventKind::key_up},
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

const json::value null_value;

// Copies an optional text member into `out`; false when present with another type.
bool read_text(const json::object& obj, std::string_view key, std::string& out) {
    const json::value* v = obj.if_contains(key);
    if (!v || v->is_null()) return true;
    const json::string* s = v->if_string();
    if (!s) return false;
    out.assign(s->data(), s->size());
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
        default:
            return true;
    }
}

}  // namespace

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
        case EventKind::dial_rotate:
        case EventKind::dial_press:
        case EventKind::touch_tap:
            return true;
        default:
            return false;
    }
}

std::optional<HostEvent> decode_event(std::string_view text) {
    boost::system::error_code ec;
    json::value doc = json::parse(text, ec);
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
        event.payload = std::move(*payload);
    }
    if (event.kind == EventKind::device_did_connect) {
        json::value* info = obj->if_contains("deviceInfo");
        if (info && info->is_object()) event.payload = std::move(*info);
    }
    return event;
}

}  // namespace plugin::host
