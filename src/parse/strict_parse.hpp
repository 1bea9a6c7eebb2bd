#pragma once

#include <boost/json/value.hpp>
#include <optional>
#include <string_view>

namespace plugin::parse {

// Parses one JSON text, refusing it when any object in it names a member twice (a plain parse
// would silently keep the last one) or when a number is too large for a double (a plain parse
// keeps infinity, which cannot be written as JSON). Nothing when the text is not exactly one
// JSON value.
std::optional<boost::json::value> parse_strict(std::string_view text);

}  // namespace plugin::parse
