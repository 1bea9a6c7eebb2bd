#include "main/host_args.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "server/http_checks.hpp"
#include "server/server_config.hpp"

using plugin::app::parse_host_args;

namespace {

constexpr std::string_view info = R"({"plugin":{"uuid":"x"},"devices":[]})";

struct Case {
    const char* name;
    std::vector<std::string_view> argv;
    bool ok;
    int port = 0;
    std::string uuid;
    std::string event;
};

TEST(HostArgs, ScansOptionsAsTheHostGivesThem) {
    const std::vector<Case> cases = {
        {"documented order",
         {"prog", "-port", "28196", "-pluginUUID", "U", "-registerEvent", "E", "-info", info},
         true,
         28196,
         "U",
         "E"},
        {"other order with extra arguments",
         {"prog", "extra", "-info", info, "junk", "-registerEvent", "E", "-port", "7", "-x",
          "-pluginUUID", "U"},
         true,
         7,
         "U",
         "E"},
        {"later occurrence wins",
         {"prog", "-port", "1", "-info", info, "-port", "2", "-pluginUUID", "A", "-pluginUUID",
          "B"},
         true,
         2,
         "B",
         ""},
        {"only info: defaults", {"prog", "-info", info}, true, 0, "", ""},
        {"value that looks like an option is a value",
         {"prog", "-pluginUUID", "-info", "-info", info},
         true,
         0,
         "-info",
         ""},
        {"missing value at the end", {"prog", "-info", info, "-port"}, false, 0, "", ""},
        {"no -info",
         {"prog", "-port", "1", "-pluginUUID", "U", "-registerEvent", "E"},
         false,
         0,
         "",
         ""},
        {"info not JSON", {"prog", "-info", "{plugin"}, false, 0, "", ""},
        {"info not an object", {"prog", "-info", "[1,2]"}, false, 0, "", ""},
        {"info without devices", {"prog", "-info", R"({"plugin":{}})"}, false, 0, "", ""},
        {"info without plugin", {"prog", "-info", R"({"devices":[]})"}, false, 0, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto result = parse_host_args(c.argv);
        ASSERT_EQ(result.args.has_value(), c.ok) << result.error;
        if (!c.ok) {
            EXPECT_FALSE(result.error.empty());
            continue;
        }
        EXPECT_EQ(result.args->port, c.port);
        EXPECT_EQ(result.args->plugin_uuid, c.uuid);
        EXPECT_EQ(result.args->register_event, c.event);
        EXPECT_TRUE(result.args->info.contains("devices"));
    }
}

// The host's -port argument is any signed 32-bit number; the companion server's port (its
// setting and the port of a Host header) is 1 to 65535 with no sign. Both are strict.
TEST(PortNumbers, EachParserTakesItsOwnRangeAndNothingElse) {
    struct PortCase {
        std::string_view text;
        std::optional<std::int32_t> host;
        std::optional<std::uint16_t> companion;
    } port_cases[] = {
        {"28196", 28196, 28196},
        {"9120", 9120, 9120},
        {"1", 1, 1},
        {"65535", 65535, 65535},
        {"0009120", 9120, 9120},
        {"0", 0, std::nullopt},
        {"65536", 65536, std::nullopt},
        {"2147483647", 2147483647, std::nullopt},
        {"+28196", 28196, std::nullopt},
        {"+0", 0, std::nullopt},
        {"-5", -5, std::nullopt},
        {"-1", -1, std::nullopt},
        {"-0", 0, std::nullopt},
        {"-2147483648", std::numeric_limits<std::int32_t>::min(), std::nullopt},
        {"2147483648", std::nullopt, std::nullopt},
        {"-2147483649", std::nullopt, std::nullopt},
        {"4294967296", std::nullopt, std::nullopt},
        {"99999999999999999999", std::nullopt, std::nullopt},
        {"", std::nullopt, std::nullopt},
        {"+", std::nullopt, std::nullopt},
        {"-", std::nullopt, std::nullopt},
        {"+-1", std::nullopt, std::nullopt},
        {"-+1", std::nullopt, std::nullopt},
        {"--1", std::nullopt, std::nullopt},
        {"++1", std::nullopt, std::nullopt},
        {"28196x", std::nullopt, std::nullopt},
        {"9120x", std::nullopt, std::nullopt},
        {" 9120", std::nullopt, std::nullopt},
        {"9120 ", std::nullopt, std::nullopt},
        {"91 20", std::nullopt, std::nullopt},
        {"abc", std::nullopt, std::nullopt},
        {"0x10", std::nullopt, std::nullopt},
        {"1e3", std::nullopt, std::nullopt},
        {"9120.0", std::nullopt, std::nullopt},
    };
    for (const auto& c : port_cases) {
        SCOPED_TRACE(::testing::PrintToString(c.text));
        const std::vector<std::string_view> argv = {"prog", "-port", c.text, "-info", info};
        const auto result = parse_host_args(argv);
        ASSERT_EQ(result.args.has_value(), c.host.has_value()) << result.error;
        if (c.host) {
            EXPECT_EQ(result.args->port, *c.host);
        } else {
            EXPECT_EQ(result.error, "invalid port: " + std::string(c.text));
        }
        EXPECT_EQ(plugin::server::parse_port(c.text), c.companion);
        // The Host header check reads the same port syntax.
        EXPECT_EQ(plugin::server::host_allowed("localhost:" + std::string(c.text), 9120),
                  c.companion == 9120);
    }
}

}  // namespace
