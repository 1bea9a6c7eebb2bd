#pragma once

#include <boost/json/object.hpp>
#include <boost/json/value.hpp>
#include <boost/json/value_to.hpp>
#include <boost/system/error_code.hpp>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace plugin::actions {

// Member readers for settings and data records from the host or the web app; none throws.
// Each returns false when the member has the wrong JSON type and leaves `out` alone; an absent
// member or JSON null sets `out` to none and returns true.

// An optional text member.
bool read_optional(const boost::json::object& object, std::string_view key,
                   std::optional<std::string>& out);
// An optional boolean member.
bool read_optional(const boost::json::object& object, std::string_view key,
                   std::optional<bool>& out);
// An optional signed 32-bit integer member: a JSON integer in range (a fraction or a number
// outside the range is the wrong type).
bool read_optional(const boost::json::object& object, std::string_view key,
                   std::optional<std::int32_t>& out);

// `value` as a signed 32-bit integer: none unless it is a JSON integer in range.
std::optional<std::int32_t> as_int32(const boost::json::value& value);

// The error a record conversion returns for JSON that does not fit the record.
boost::system::error_code not_fitting();

// The settings object of a key: an object, or null read as an empty object; none otherwise.
const boost::json::object* settings_object(const boost::json::value& settings);

// Reads `value` as T (a record with a non-throwing conversion); none when it does not fit.
template <class T>
std::optional<T> read_record(const boost::json::value& value) {
    auto r = boost::json::try_value_to<T>(value);
    if (!r) return std::nullopt;
    return std::move(*r);
}

}  // namespace plugin::actions
