#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace plugin::parse {

// Whether a decimal number may start with a sign.
enum class Sign { refused, optional };

// A decimal integer from `min` to `max` and nothing else: digits (leading zeros allowed) after
// at most one "+" or "-" where `sign` allows it; no spaces, no other character, no overflow.
std::optional<std::int64_t> parse_decimal(std::string_view text, std::int64_t min, std::int64_t max,
                                          Sign sign);

}  // namespace plugin::parse
