#pragma once

#include <boost/json/object.hpp>
#include <boost/json/value.hpp>
#include <boost/json/value_to.hpp>
#include <boost/system/error_code.hpp>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Reading typed members out of untrusted JSON (settings, global-settings entries, web-app
// messages) without throwing. Every record of the plugin is read with these and fails with
// not_fitting(). Each member reader returns false when the member is there but has the wrong
// type (or, for required members, is missing), and leaves `out` alone then.
namespace plugin::parse {

// A required text member.
bool read_required(const boost::json::object& obj, std::string_view key, std::string& out);
// A required boolean member.
bool read_required(const boost::json::object& obj, std::string_view key, bool& out);
// An optional text member: absent or null sets `out` to none.
bool read_optional(const boost::json::object& obj, std::string_view key,
                   std::optional<std::string>& out);
// An optional boolean member: absent or null sets `out` to none.
bool read_optional(const boost::json::object& obj, std::string_view key, std::optional<bool>& out);
// An optional signed 32-bit integer member: a JSON integer in range (a fraction or a number
// outside the range is the wrong type); absent or null sets `out` to none.
bool read_optional(const boost::json::object& obj, std::string_view key,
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

// The JSON form of an optional field: its value, or null when unset.
boost::json::value or_null(const std::optional<std::string>& field);
boost::json::value or_null(const std::optional<bool>& field);

}  // namespace plugin::parse
