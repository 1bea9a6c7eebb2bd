/*
 * Reads loosely typed JSON members into optionals, keeping "not given" apart from "given with the
 * wrong type". The overloads share one lookup that folds absent and null together, then test the
 * stored kind without converting, so the text "true" is no boolean. The returned pointers borrow
 * from the JSON passed in, which must outlive them.
 */
#include "actions/settings_fields.hpp"

#include <limits>

namespace plugin::actions {

namespace json = boost::json;

namespace {

// The member, or null when absent.
const json::value* member(const json::object& object, std::string_view key) {
    auto it = object.find(key);
    if (it == object.end() || it->value().is_null()) return nullptr;
    return &it->value();
}

}  // namespace

bool read_optional(const json::object& object, std::string_view key,
                   std::optional<std::string>& out) {
    const auto* v = member(object, key);
    if (!v) {
        out.reset();
        return true;
    }
    const auto* s = v->if_string();
    if (!s) return false;
    out = std::string(*s);
    return true;
}

bool read_optional(const json::object& object, std::string_view key, std::optional<bool>& out) {
    const auto* v = member(object, key);
    if (!v) {
        out.reset();
        return true;
    }
    const auto* b = v->if_bool();
    if (!b) return false;
    out = *b;
    return true;
}

bool read_optional(const json::object& object, std::string_view key,
                   std::optional<std::int32_t>& out) {
    const auto* v = member(object, key);
    if (!v) {
        out.reset();
        return true;
    }
    auto n = as_int32(*v);
    if (!n) return false;
    out = n;
    return true;
}

std::optional<std::int32_t> as_int32(const json::value& value) {
    constexpr auto low = std::numeric_limits<std::int32_t>::min();
    constexpr auto high = std::numeric_limits<std::int32_t>::max();
    // A JSON value keeps signed and unsigned integers as separate kinds, so both are tried.
    // 3000000000 is above 2147483647 and gives none; 5.0 is stored as a double and matches
    // neither.
    if (const auto* i = value.if_int64()) {
        if (*i < low || *i > high) return std::nullopt;
        return static_cast<std::int32_t>(*i);
    }
    if (const auto* u = value.if_uint64()) {
        // Comparing as unsigned avoids a mixed-sign comparison; no lower bound is needed.
        if (*u > static_cast<std::uint64_t>(high)) return std::nullopt;
        return static_cast<std::int32_t>(*u);
    }
    return std::nullopt;
}

boost::system::error_code not_fitting() {
    return boost::system::errc::make_error_code(boost::system::errc::invalid_argument);
}

const json::object* settings_object(const json::value& settings) {
    // Static, so the pointer stays valid after the return.
    static const json::object empty;
    if (settings.is_null()) return &empty;
    return settings.if_object();
}

}  // namespace plugin::actions
