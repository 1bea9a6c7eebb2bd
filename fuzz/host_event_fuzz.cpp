// Host event decoding on arbitrary text: never throws or crashes, and accepts exactly the frames
// its contract names, with their members carried over unchanged.
#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_check.hpp"
#include "host/host_event.hpp"

namespace {

namespace json = boost::json;
using plugin::host::EventKind;

constexpr int event_kinds = static_cast<int>(EventKind::send_to_plugin) + 1;

bool is_event_name(std::string_view name) {
    for (int k = 0; k < event_kinds; ++k) {
        if (plugin::host::event_name(static_cast<EventKind>(k)) == name) return true;
    }
    return false;
}

// A text member as the decoder must give it: empty when absent or null.
bool text_member_fits(const json::object& obj, std::string_view key) {
    const json::value* v = obj.if_contains(key);
    return !v || v->is_null() || v->is_string();
}

// False when a number of `v` reads as infinity (1e400): such a frame could not be written back
// as JSON, so the decoder refuses it whole.
bool finite_numbers(const json::value& v) {
    if (const double* d = v.if_double()) return std::isfinite(*d);
    if (const json::array* a = v.if_array()) {
        for (const json::value& e : *a) {
            if (!finite_numbers(e)) return false;
        }
    }
    if (const json::object* o = v.if_object()) {
        for (const auto& member : *o) {
            if (!finite_numbers(member.value())) return false;
        }
    }
    return true;
}

std::string_view text_member(const json::object& obj, std::string_view key) {
    const json::value* v = obj.if_contains(key);
    const json::string* s = v ? v->if_string() : nullptr;
    return s ? std::string_view(*s) : std::string_view{};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto event = plugin::host::decode_event(text);

    boost::system::error_code ec;
    const json::value doc = json::parse(text, ec);
    const json::object* obj = ec || !finite_numbers(doc) ? nullptr : doc.if_object();
    const json::value* name = obj ? obj->if_contains("event") : nullptr;
    const json::value* payload = obj ? obj->if_contains("payload") : nullptr;
    const bool acceptable = name && name->is_string() && is_event_name(name->get_string()) &&
                            text_member_fits(*obj, "action") && text_member_fits(*obj, "context") &&
                            text_member_fits(*obj, "device") &&
                            (!payload || payload->is_null() || payload->is_object());
    FUZZ_CHECK(event.has_value() == acceptable);
    if (!event) return 0;

    FUZZ_CHECK(plugin::host::event_name(event->kind) == name->get_string());
    FUZZ_CHECK(event->action == text_member(*obj, "action"));
    FUZZ_CHECK(event->context == text_member(*obj, "context"));
    FUZZ_CHECK(event->device == text_member(*obj, "device"));
    // deviceDidConnect's "deviceInfo", when it is an object, is its payload.
    if (const json::value* info = obj->if_contains("deviceInfo");
        info && info->is_object() && name->get_string() == "deviceDidConnect") {
        payload = info;
    }
    // Compared as text: a number such as 0e999 reads as NaN, which equals nothing.
    FUZZ_CHECK(json::serialize(event->payload) ==
               (payload ? json::serialize(*payload) : std::string("null")));
    FUZZ_CHECK(!event->double_press);

    // The accessors handlers use must cope with whatever payload came.
    const json::value& settings = event->settings();
    const json::value* given =
        event->payload.is_object() ? event->payload.get_object().if_contains("settings") : nullptr;
    FUZZ_CHECK(given ? &settings == given : settings.is_null());
    (void)event->application();
    return 0;
}
