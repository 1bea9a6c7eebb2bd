/*
 * Leaves digits and overflow to `std::from_chars` and adds the sign rules, the whole-text check
 * and the range check.
 */
#include "parse/decimal.hpp"

#include <charconv>

namespace plugin::parse {

std::optional<std::int64_t> parse_decimal(std::string_view text, std::int64_t min, std::int64_t max,
                                          Sign sign) {
    // from_chars takes a "-" but no "+".
    if (text.starts_with('-') && sign == Sign::refused) return std::nullopt;
    if (text.starts_with('+')) {
        if (sign == Sign::refused) return std::nullopt;
        text.remove_prefix(1);
        // Without this, "+-5" would lose its plus and be read as -5.
        if (text.starts_with('-')) return std::nullopt;
    }
    std::int64_t value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // `end` short of the text's end refuses "12x", whose leading 12 parses well.
    if (text.empty() || ec != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    if (value < min || value > max) return std::nullopt;
    return value;
}

}  // namespace plugin::parse
