/*
 * Tables of inputs and expected results pin down the checks made on a web-app request: the client
 * id taken from its target, the refusal of unusable ids, and the Host and Origin headers. The
 * tests call the functions directly, with no socket and no shared state, and a failing row prints
 * its input.
 */
#include "server/http_checks.hpp"

#include <gtest/gtest.h>

#include <boost/beast/http/fields.hpp>

#include "server/server_config.hpp"

namespace {

using namespace plugin::server;

// Only one slash goes, so "//x/y" gives "/x/y". The query is cut off, escapes such as %20 stay
// encoded, and a target in absolute form first loses its scheme and authority.
TEST(ClientId, IsThePathAsItArrivedWithoutItsFirstCharacter) {
    struct Case {
        const char* target;
        const char* id;
    } cases[] = {
        {"/abc", "abc"},      {"/", ""},         {"/a%20b", "a%20b"},
        {"/abc?x=1", "abc"},  {"//x/y", "/x/y"}, {"http://127.0.0.1:9120/abc?q", "abc"},
        {"/?only=query", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(client_id_from_target(c.target), c.id) << c.target;
}

TEST(ClientId, IsRefusedWhenTooLongOrNotUtf8) {
    using boost::beast::http::status;
    struct Case {
        std::string id;
        std::optional<status> refusal;
    } cases[] = {
        {"", std::nullopt},
        {"abc", std::nullopt},
        {"a%C0%AF", std::nullopt},  // not decoded: plain ASCII
        {std::string(max_client_id_size, 'a'), std::nullopt},
        {std::string(max_client_id_size + 1, 'a'), status::uri_too_long},
        {"\xff", status::bad_request},
        {"web\xc0\xaf", status::bad_request},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(client_id_refusal(c.id), c.refusal);
    }
    // Multi-byte characters count by their bytes.
    std::string accents;
    while (accents.size() < max_client_id_size) accents += "\xc3\xa9";
    // Each accent takes two bytes, so the loop lands exactly on max_client_id_size only while that
    // is even; one more accent is then two bytes too long.
    EXPECT_EQ(client_id_refusal(accents), std::nullopt);
    EXPECT_EQ(client_id_refusal(accents + "\xc3\xa9"), status::uri_too_long);
}

// The port must match as well as the name. A Host without a port counts as port 80, so a bare
// "localhost" passes for 80 and fails for 9120.
TEST(HostHeader, NamesThisServerOnlyByLoopbackNames) {
    struct Case {
        const char* host;
        std::uint16_t port;
        bool allowed;
    } cases[] = {
        {"127.0.0.1:9120", 9120, true},
        {"localhost:9120", 9120, true},
        {"LocalHost:9120", 9120, true},
        {"localhost", 80, true},
        {"localhost", 9120, false},
        {"127.0.0.1:9121", 9120, false},
        {"127.0.0.2:9120", 9120, false},
        {"evil.example:9120", 9120, false},
        {"localhost.evil.example:9120", 9120, false},
        {"[::1]:9120", 9120, false},
        {"localhost:", 9120, false},
        {"localhost:+9120", 9120, false},
        {"", 9120, false},
    };
    for (const auto& c : cases) EXPECT_EQ(host_allowed(c.host, c.port), c.allowed) << c.host;
}

TEST(OriginHeader, MatchesTheWebAppsOriginsOnly) {
    // The path is dropped and the host put in lower case, so later comparisons see one spelling.
    const std::vector<std::string> allowed{*origin_of("https://app.vorn.test/some/path"),
                                           *origin_of("http://LOCAL.vorn.test:8080")};
    EXPECT_EQ(allowed,
              (std::vector<std::string>{"https://app.vorn.test", "http://local.vorn.test:8080"}));
    struct Case {
        const char* origin;
        bool allowed;
    } cases[] = {
        {"https://app.vorn.test", true},
        {"https://app.vorn.test:443", true},
        {"http://local.vorn.test:8080", true},
        {"http://local.vorn.test", false},
        {"http://app.vorn.test", false},
        {"https://app.vorn.test:444", false},
        {"https://app.vorn.test.evil.example", false},
        {"https://evil.example", false},
        {"null", false},
        {"", false},
        {"file://", false},
    };
    // The default port may be written or left out: https with :443 equals the entry without a
    // port, while the http entry needs its 8080.
    for (const auto& c : cases) {
        EXPECT_EQ(origin_value_allowed(c.origin, allowed), c.allowed) << c.origin;
    }

    // A request with no Origin passes. Two Origin fields fail although the first alone would pass.
    boost::beast::http::fields none;
    EXPECT_TRUE(origin_allowed(none, allowed));
    boost::beast::http::fields twice;
    twice.insert(boost::beast::http::field::origin, "https://app.vorn.test");
    twice.insert(boost::beast::http::field::origin, "https://evil.example");
    EXPECT_FALSE(origin_allowed(twice, allowed));
}

}  // namespace
