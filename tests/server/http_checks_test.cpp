#include "server/http_checks.hpp"

#include <gtest/gtest.h>

#include <boost/beast/http/fields.hpp>

#include "server/server_config.hpp"

namespace {

using namespace plugin::server;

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
    for (const auto& c : cases) {
        EXPECT_EQ(origin_value_allowed(c.origin, allowed), c.allowed) << c.origin;
    }

    boost::beast::http::fields none;
    EXPECT_TRUE(origin_allowed(none, allowed));
    boost::beast::http::fields twice;
    twice.insert(boost::beast::http::field::origin, "https://app.vorn.test");
    twice.insert(boost::beast::http::field::origin, "https://evil.example");
    EXPECT_FALSE(origin_allowed(twice, allowed));
}

TEST(PortSetting, IsADecimalPortNumber) {
    EXPECT_EQ(parse_port("9120"), 9120);
    EXPECT_EQ(parse_port("1"), 1);
    EXPECT_EQ(parse_port("65535"), 65535);
    for (const char* bad : {"", "0", "65536", "-1", "+9120", "9120x", " 9120", "abc"}) {
        EXPECT_FALSE(parse_port(bad)) << bad;
    }
}

}  // namespace
