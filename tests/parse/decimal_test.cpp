/*
 * Runs parse_decimal over a table of texts, each with an inclusive range and a sign rule, and
 * expects either the number or nullopt. The whole text must be digits, with at most one leading
 * sign where the rule allows it, so blanks, hexadecimal, fractions and exponents are refused.
 */
#include "parse/decimal.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>

namespace {

using plugin::parse::parse_decimal;
using plugin::parse::Sign;

TEST(ParseDecimal, TakesDigitsWithinTheRangeAndTheSignRuleOnly) {
    // The full 64-bit range. The lowest value is one further from zero than the highest, so
    // -9223372036854775808 cannot be read as a positive number and then negated.
    constexpr auto lowest = std::numeric_limits<std::int64_t>::min();
    constexpr auto highest = std::numeric_limits<std::int64_t>::max();
    // Rows differ in one respect where they can: "-0" lies within -5..5 and fails only for its
    // sign, while "-6" has an allowed sign and fails only for its range. Leading zeros are
    // accepted, so "007" gives 7.
    struct Case {
        std::string_view text;
        std::int64_t min, max;
        Sign sign;
        std::optional<std::int64_t> expected;
    } cases[] = {
        {"0", 0, 10, Sign::refused, 0},
        {"10", 0, 10, Sign::refused, 10},
        {"007", 0, 10, Sign::refused, 7},
        {"11", 0, 10, Sign::refused, std::nullopt},
        {"-1", 0, 10, Sign::refused, std::nullopt},
        {"+1", 0, 10, Sign::refused, std::nullopt},
        {"-0", -5, 5, Sign::refused, std::nullopt},
        {"-1", -5, 5, Sign::optional, -1},
        {"+3", -5, 5, Sign::optional, 3},
        {"-6", -5, 5, Sign::optional, std::nullopt},
        {"+-3", -5, 5, Sign::optional, std::nullopt},
        {"-+3", -5, 5, Sign::optional, std::nullopt},
        {"--3", -5, 5, Sign::optional, std::nullopt},
        {"", -5, 5, Sign::optional, std::nullopt},
        {"+", -5, 5, Sign::optional, std::nullopt},
        {"-", -5, 5, Sign::optional, std::nullopt},
        {" 3", -5, 5, Sign::optional, std::nullopt},
        {"3 ", -5, 5, Sign::optional, std::nullopt},
        {"0x3", -5, 5, Sign::optional, std::nullopt},
        {"3.0", -5, 5, Sign::optional, std::nullopt},
        {"1e0", -5, 5, Sign::optional, std::nullopt},
        {"9223372036854775807", lowest, highest, Sign::optional, highest},
        {"-9223372036854775808", lowest, highest, Sign::optional, lowest},
        {"9223372036854775808", lowest, highest, Sign::optional, std::nullopt},
        {"-9223372036854775809", lowest, highest, Sign::optional, std::nullopt},
        {"99999999999999999999", lowest, highest, Sign::optional, std::nullopt},
    };
    // PrintToString sets the text off in the message, so that an empty text or one with a blank
    // can be recognised.
    for (const auto& c : cases)
        EXPECT_EQ(parse_decimal(c.text, c.min, c.max, c.sign), c.expected)
            << ::testing::PrintToString(c.text) << " in " << c.min << ".." << c.max;
}

}  // namespace
