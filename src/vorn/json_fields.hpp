#pragma once

#include <boost/json/object.hpp>
#include <boost/json/value.hpp>
#include <optional>
#include <string>
#include <string_view>

// Reading typed members out of untrusted JSON objects without throwing. Each reader returns false
// when the member is there but does not fit (or, for required members, is missing), and leaves
// `out` alone then.
namespace plugin::vorn {

// A required text member.
bool read_required(const boost::json::object& obj, std::string_view key, std::string& out);
// A required boolean member.
bool read_required(const boost::json::object& obj, std::string_view key, bool& out);
// An optional text member: absent or null leaves `out` unset.
bool read_optional(const boost::json::object& obj, std::string_view key,
                   std::optional<std::string>& out);
// An optional boolean member: absent or null leaves `out` unset.
bool read_optional(const boost::json::object& obj, std::string_view key, std::optional<bool>& out);

// The JSON form of an optional field: its value, or null when unset.
boost::json::value or_null(const std::optional<std::string>& field);
boost::json::value or_null(const std::optional<bool>& field);

}  // namespace plugin::vorn
