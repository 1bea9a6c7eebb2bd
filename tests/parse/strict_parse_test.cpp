// Untrusted JSON (the web app's messages, stored settings) is taken only when a plain parse would
// not silently lose or invent something: one value, no member named twice, no infinite number.
#include "parse/strict_parse.hpp"

#include <gtest/gtest.h>

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>
#include <string>

namespace {

using plugin::parse::parse_strict;
namespace json = boost::json;

struct Case {
    std::string text;
    bool taken;
};

// A taken text gives exactly what a plain parse gives.
void expect_cases(const Case* first, const Case* last) {
    for (const Case* c = first; c != last; ++c) {
        SCOPED_TRACE(c->text.size() > 80 ? c->text.substr(0, 80) + "..." : c->text);
        const auto value = parse_strict(c->text);
        ASSERT_EQ(value.has_value(), c->taken);
        if (value) {
            EXPECT_EQ(json::serialize(*value), json::serialize(json::parse(c->text)));
        }
    }
}

TEST(ParseStrict, TakesExactlyOneJsonValue) {
    const Case cases[] = {
        {"{}", true},          {" \n[1, \"two\", {\"three\": null}] \t", true},
        {"null", true},        {"\"text\"", true},
        {"-0.5", true},        {"", false},
        {"  ", false},         {"{", false},
        {"{} {}", false},      {"1 2", false},
        {"nul", false},        {"[1,]", false},
        {"{\"a\":1,}", false}, {"// a comment\n{}", false},
        {"{'a':1}", false},
    };
    expect_cases(std::begin(cases), std::end(cases));
}

TEST(ParseStrict, RefusesAMemberNamedTwiceInAnyObject) {
    const std::string long_name(20000, 'k');
    const Case cases[] = {
        {R"({"a":1,"a":1})", false},
        {R"({"a":1,"b":2,"a":3})", false},
        {R"({"":1,"":2})", false},
        // The same name once escaped: equal once read.
        {R"({"x":1,"\u0078":2})", false},
        // Deep inside, in an array, and after a nested object has closed.
        {R"({"a":[{"b":1,"b":2}]})", false},
        {R"({"a":{"b":{"c":1,"c":2}}})", false},
        {R"({"a":{"b":1},"a":2})", false},
        {R"({"x":{"y":{}},"y":1,"x":2})", false},
        // The same name in different objects is no repeat.
        {R"({"a":1,"b":{"a":2}})", true},
        {R"([{"a":1},{"a":2}])", true},
        {R"({"o":{"p":1},"q":{"p":2},"p":3})", true},
        {R"({"a":{"a":{"a":1}}})", true},
        // Names longer than the parser takes in one piece.
        {"{\"" + long_name + "\":1,\"" + long_name + "\":2}", false},
        {"{\"" + long_name + "a\":1,\"" + long_name + "b\":2}", true},
    };
    expect_cases(std::begin(cases), std::end(cases));
}

TEST(ParseStrict, RefusesNumbersPastTheLargestDouble) {
    // Kept, they would read as infinity, which JSON cannot write back; what rounds to a finite
    // double (or to zero) is taken.
    const Case cases[] = {
        {"1e308", true},
        {"1.7976931348623157e308", true},
        {"-1.7976931348623157e308", true},
        {"1e-400", true},
        {"123456789012345678901234567890", true},
        {"18446744073709551615", true},
        {"1e309", false},
        {"-1E+400", false},
        {"[1,2,17976931348623159e292]", false},
        {R"({"a":{"b":1e999}})", false},
    };
    expect_cases(std::begin(cases), std::end(cases));
}

}  // namespace
