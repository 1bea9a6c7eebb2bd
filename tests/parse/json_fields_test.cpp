// Members read out of untrusted JSON: a member of the wrong type fails its record and leaves what
// was read before alone; absent and null read as unset where a member is optional.
#include "parse/json_fields.hpp"

#include <gtest/gtest.h>

#include <boost/json/parse.hpp>
#include <cstdint>
#include <optional>
#include <string>

namespace {

using namespace plugin::parse;
namespace json = boost::json;

// Returns the object by value because the parsed value it comes from ends with the statement. Text
// that is not valid JSON, or not an object, throws and fails the test.
json::object object_of(const char* text) {
    return json::parse(text).as_object();
}

// The limits are tried on both sides: 2147483647 fits and 2147483648 does not. 1.0 is refused
// although it is whole, because the parser holds it as a floating-point number, and
// 18446744073709551615 fits only an unsigned 64-bit integer.
TEST(MemberReaders, OptionalIntegersAreJsonIntegersWithin32Bits) {
    struct Case {
        const char* text;
        bool fits;
        std::optional<std::int32_t> value;
    } cases[] = {
        {R"({})", true, std::nullopt},
        {R"({"n":null})", true, std::nullopt},
        {R"({"n":7})", true, 7},
        {R"({"n":-2147483648})", true, -2147483648},
        {R"({"n":2147483647})", true, 2147483647},
        {R"({"n":2147483648})", false, std::nullopt},
        {R"({"n":-2147483649})", false, std::nullopt},
        {R"({"n":18446744073709551615})", false, std::nullopt},
        {R"({"n":1.5})", false, std::nullopt},
        {R"({"n":1.0})", false, std::nullopt},
        {R"({"n":"7"})", false, std::nullopt},
        {R"({"n":true})", false, std::nullopt},
        {R"({"n":[7]})", false, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const json::object o = object_of(c.text);
        // No row contains 42, so it shows whether the target was written. Absent and null members
        // must clear it, while an unfit one must leave it.
        std::optional<std::int32_t> out = 42;
        ASSERT_EQ(read_optional(o, "n", out), c.fits);
        // What does not fit leaves the earlier value.
        EXPECT_EQ(out, c.fits ? c.value : std::optional<std::int32_t>(42));
        // if_contains gives a null pointer for an absent member, which is passed on as JSON null.
        // as_int32 answers nullopt for null and for an unfit value alike, so only the result of
        // read_optional tells the two apart.
        const json::value* n = o.if_contains("n");
        EXPECT_EQ(as_int32(n ? *n : json::value(nullptr)), c.value);
    }
}

TEST(MemberReaders, TextAndBooleansRequiredOrOptional) {
    struct Case {
        const char* text;
        // For each type the optional column differs from the required one only where the member is
        // absent or null.
        bool required_text, optional_text, required_bool, optional_bool;
    } cases[] = {
        {R"({"m":"x"})", true, true, false, false},
        {R"({"m":""})", true, true, false, false},
        {R"({"m":false})", false, false, true, true},
        {R"({"m":null})", false, true, false, true},
        {R"({})", false, true, false, true},
        {R"({"m":1})", false, false, false, false},
        {R"({"m":{}})", false, false, false, false},
        {R"({"other":"x"})", false, true, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const json::object o = object_of(c.text);
        // Each target starts with a known value, so a refused read that still wrote to it would
        // show.
        std::string text = "before";
        EXPECT_EQ(read_required(o, "m", text), c.required_text);
        if (!c.required_text) {
            EXPECT_EQ(text, "before");
        }
        std::optional<std::string> maybe_text = "before";
        EXPECT_EQ(read_optional(o, "m", maybe_text), c.optional_text);
        if (!c.optional_text) {
            EXPECT_EQ(maybe_text, "before");
        }
        bool flag = true;
        EXPECT_EQ(read_required(o, "m", flag), c.required_bool);
        if (!c.required_bool) {
            EXPECT_TRUE(flag);
        }
        std::optional<bool> maybe_flag = true;
        EXPECT_EQ(read_optional(o, "m", maybe_flag), c.optional_bool);
        if (!c.optional_bool) {
            EXPECT_EQ(maybe_flag, true);
        }
    }
    // What was read.
    std::optional<std::string> text;
    ASSERT_TRUE(read_optional(object_of(R"({"m":"a\u00e9"})"), "m", text));
    EXPECT_EQ(text, "a\xc3\xa9");
    // Starts set, so the check below proves that null clears the value rather than leaving it.
    std::optional<bool> flag = true;
    ASSERT_TRUE(read_optional(object_of(R"({"m":null})"), "m", flag));
    EXPECT_EQ(flag, std::nullopt);
}

TEST(SettingsObject, IsAnObjectOrNullReadAsEmpty) {
    const json::value object = json::parse(R"({"a":1})");
    // Compares addresses: the result points into the given value, which must therefore outlive it.
    EXPECT_EQ(settings_object(object), &object.as_object());
    // The null value is gone after this statement, yet the result is read below, so the empty
    // object it points to must not be part of the argument.
    const json::object* from_null = settings_object(json::value(nullptr));
    ASSERT_NE(from_null, nullptr);
    EXPECT_TRUE(from_null->empty());
    // An empty array and a string that merely contains "{}" are not taken for an empty object.
    // These give a null pointer, unlike JSON null.
    for (const char* other : {"[]", "\"{}\"", "0", "false"})
        EXPECT_EQ(settings_object(json::parse(other)), nullptr) << other;
}

// Unset and empty stay distinct: an empty string is written as "" and false as false, and only a
// field without a value becomes null.
TEST(OrNull, WritesUnsetFieldsAsNull) {
    EXPECT_EQ(or_null(std::optional<std::string>()), json::value(nullptr));
    EXPECT_EQ(or_null(std::optional<std::string>("")), json::value(""));
    EXPECT_EQ(or_null(std::optional<bool>()), json::value(nullptr));
    EXPECT_EQ(or_null(std::optional<bool>(false)), json::value(false));
}

}  // namespace
