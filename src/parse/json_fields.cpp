/*
 * Turns JSON members into typed C++ values by asking each value for its kind, so a mismatch is a
 * return value and not an exception. The optional readers share one template, which separates
 * "absent or null" from "wrong type" and takes the conversion as a parameter; the required readers
 * look the member up themselves.
 */
#include "parse/json_fields.hpp"

#include <limits>

namespace plugin::parse {
namespace json = boost::json;

namespace {

// The member, or null when absent or JSON null.
const json::value* member(const json::object& obj, std::string_view key) {
    const json::value* v = obj.if_contains(key);
    if (!v || v->is_null()) return nullptr;
    return v;
}

// Reads an optional member with `read`, which gives none for a value of the wrong type.
template <class T, class Read>
bool read_optional_with(const json::object& obj, std::string_view key, std::optional<T>& out,
                        Read read) {
    // Absence is a success that clears `out`, so a value from an earlier read does not linger.
    const json::value* v = member(obj, key);
    if (!v) {
        out.reset();
        return true;
    }
    // Converted into a local first: a wrong type must leave `out` as it was.
    std::optional<T> value = read(*v);
    if (!value) return false;
    out = std::move(value);
    return true;
}

std::optional<std::string> as_string(const json::value& v) {
    if (const json::string* s = v.if_string()) return std::string(s->data(), s->size());
    return std::nullopt;
}

std::optional<bool> as_bool(const json::value& v) {
    if (const bool* b = v.if_bool()) return *b;
    return std::nullopt;
}

}  // namespace

// JSON null is not a string, so a required member that is null fails just as a missing one does.
bool read_required(const json::object& obj, std::string_view key, std::string& out) {
    const json::value* v = obj.if_contains(key);
    const json::string* s = v ? v->if_string() : nullptr;
    if (!s) return false;
    out.assign(s->data(), s->size());
    return true;
}

bool read_required(const json::object& obj, std::string_view key, bool& out) {
    const json::value* v = obj.if_contains(key);
    const bool* b = v ? v->if_bool() : nullptr;
    if (!b) return false;
    out = *b;
    return true;
}

bool read_optional(const json::object& obj, std::string_view key, std::optional<std::string>& out) {
    return read_optional_with(obj, key, out, as_string);
}

bool read_optional(const json::object& obj, std::string_view key, std::optional<bool>& out) {
    return read_optional_with(obj, key, out, as_bool);
}

bool read_optional(const json::object& obj, std::string_view key,
                   std::optional<std::int32_t>& out) {
    return read_optional_with(obj, key, out, as_int32);
}

// Only integer kinds count: 3.0 is held as a double and gives none, and so does 2147483648, one
// past the top of the range.
std::optional<std::int32_t> as_int32(const json::value& value) {
    constexpr auto low = std::numeric_limits<std::int32_t>::min();
    constexpr auto high = std::numeric_limits<std::int32_t>::max();
    if (const auto* i = value.if_int64()) {
        if (*i < low || *i > high) return std::nullopt;
        return static_cast<std::int32_t>(*i);
    }
    // Boost.JSON keeps a parsed integer as unsigned only when it is too large for int64, but a
    // value built in code from an unsigned number can be small and still fit.
    if (const auto* u = value.if_uint64()) {
        if (*u > static_cast<std::uint64_t>(high)) return std::nullopt;
        return static_cast<std::int32_t>(*u);
    }
    return std::nullopt;
}

boost::system::error_code not_fitting() {
    return boost::system::errc::make_error_code(boost::system::errc::invalid_argument);
}

// The result points into `settings` or at the shared empty object, so it must not be used after
// `settings` is gone or changed. Null is returned only for a value that is neither an object nor
// null.
const json::object* settings_object(const json::value& settings) {
    static const json::object empty;
    if (settings.is_null()) return &empty;
    return settings.if_object();
}

// Unset is written as an explicit null, which `read_optional` reads back as none.
json::value or_null(const std::optional<std::string>& field) {
    return field ? json::value(*field) : json::value(nullptr);
}

json::value or_null(const std::optional<bool>& field) {
    return field ? json::value(*field) : json::value(nullptr);
}

}  // namespace plugin::parse
