/*
 * Compares the text that build_request and insert_token return with fixed strings, spaces
 * included, so a change of spacing or member order fails here even when the JSON still means the
 * same. The last test also parses a result, to check what a JSON reader gets from a token full of
 * quotes.
 */
#include "vorn/request.hpp"

#include <gtest/gtest.h>

#include <boost/json/parse.hpp>

namespace {

using namespace plugin::vorn;
namespace json = boost::json;

// The arguments keep their own tight spacing after the spaced `"action": ` member, and empty
// arguments leave no trailing comma.
TEST(BuildRequest, ComposesWithExactSpacing) {
    struct Case {
        const char* action;
        const char* arguments;
        const char* expected;
    } cases[] = {
        {"refresh", "", R"({"action": "refresh"})"},
        {"randomize", R"({"weaponsOnly":null})", R"({"action": "randomize", "weaponsOnly":null})"},
        {"search", R"({"search":"x","page":null,"pullItems":true})",
         R"({"action": "search", "search":"x","page":null,"pullItems":true})"},
        {"authorization", R"({"id":"a","code":"1"})",
         R"({"action": "authorization", "id":"a","code":"1"})"},
    };
    for (const auto& c : cases) EXPECT_EQ(build_request(c.action, c.arguments), c.expected);
}

TEST(InsertToken, PutsTheTokenFirstAndReplacesEveryPlaceholder) {
    struct Case {
        const char* request;
        const char* token;
        const char* expected;
    } cases[] = {
        {R"({"action": "refresh"})", "T", R"({"token": "T", "action": "refresh"})"},
        {R"({"action": "search", "search":"a$tokenb","page":null,"pullItems":null})", "T1",
         R"({"token": "T1", "action": "search", "search":"aT1b","page":null,"pullItems":null})"},
        // The token itself may hold the placeholder: it is inserted once, not expanded again.
        {R"({"action": "refresh"})", "$token", R"({"token": "$token", "action": "refresh"})"},
        {R"({"action": "refresh"})", "", R"({"token": "", "action": "refresh"})"},
    };
    for (const auto& c : cases) EXPECT_EQ(insert_token(c.request, c.token), c.expected);
}

TEST(InsertToken, EscapesTheTokenSoItCannotAddMembers) {
    // Unescaped, the quote after x would end the token and the rest would read as further members;
    // the final backslash would swallow the closing quote.
    const std::string hostile = R"(x", "action": "pullItem", "z": "\)";
    const std::string text = insert_token(build_request("refresh"), hostile);
    boost::system::error_code ec;
    json::value v = json::parse(text, ec);
    ASSERT_FALSE(ec) << text;
    const json::object& obj = v.as_object();
    EXPECT_EQ(obj.size(), 2u);
    EXPECT_EQ(obj.at("token").as_string(), hostile);
    EXPECT_EQ(obj.at("action").as_string(), "refresh");

    const std::string control("a\nb\x01", 4);
    EXPECT_EQ(insert_token(R"({"action": "refresh"})", control),
              R"({"token": "a\nb\u0001", "action": "refresh"})");
}

}  // namespace
