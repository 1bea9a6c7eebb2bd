/*
 * Looks up one member of a JSON object and copies it out only when its type matches, using
 * Boost.JSON's if_ accessors, which give a null pointer instead of throwing. `out` is written as
 * the last step, so a failed read leaves it as it was. The or_null pair goes the other way.
 */
#include "vorn/json_fields.hpp"

namespace plugin::vorn {
namespace json = boost::json;

bool read_required(const json::object& obj, std::string_view key, std::string& out) {
    const json::value* v = obj.if_contains(key);
    const json::string* s = v ? v->if_string() : nullptr;
    if (!s) return false;
    out.assign(s->data(), s->size());
    return true;
}

bool read_required(const json::object& obj, std::string_view key, bool& out) {
    const json::value* v = obj.if_contains(key);
    // Nothing is converted: a 1 or a "true" is no boolean and fails the read.
    const bool* b = v ? v->if_bool() : nullptr;
    if (!b) return false;
    out = *b;
    return true;
}

bool read_optional(const json::object& obj, std::string_view key, std::optional<std::string>& out) {
    const json::value* v = obj.if_contains(key);
    // Absent and null succeed without touching `out`, so a value it already holds would stay.
    if (!v || v->is_null()) return true;
    const json::string* s = v->if_string();
    if (!s) return false;
    out.emplace(s->data(), s->size());
    return true;
}

bool read_optional(const json::object& obj, std::string_view key, std::optional<bool>& out) {
    const json::value* v = obj.if_contains(key);
    if (!v || v->is_null()) return true;
    const bool* b = v->if_bool();
    if (!b) return false;
    out = *b;
    return true;
}

json::value or_null(const std::optional<std::string>& field) {
    return field ? json::value(*field) : json::value(nullptr);
}

json::value or_null(const std::optional<bool>& field) {
    // Tests whether the optional is set, not the flag in it: a stored false comes out as false,
    // not null.
    return field ? json::value(*field) : json::value(nullptr);
}

}  // namespace plugin::vorn
