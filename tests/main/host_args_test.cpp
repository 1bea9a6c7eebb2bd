#include "main/host_args.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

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
        {"leading plus", {"prog", "-port", "+28196", "-info", info}, true, 28196, "", ""},
        {"leading minus", {"prog", "-port", "-5", "-info", info}, true, -5, "", ""},
        {"largest port value",
         {"prog", "-port", "2147483647", "-info", info},
         true,
         2147483647,
         "",
         ""},
        {"value that looks like an option is a value",
         {"prog", "-pluginUUID", "-info", "-info", info},
         true,
         0,
         "-info",
         ""},
        {"trailing non-digit", {"prog", "-port", "28196x", "-info", info}, false, 0, "", ""},
        {"empty port", {"prog", "-port", "", "-info", info}, false, 0, "", ""},
        {"sign only", {"prog", "-port", "+", "-info", info}, false, 0, "", ""},
        {"double sign", {"prog", "-port", "+-1", "-info", info}, false, 0, "", ""},
        {"out of 32-bit range", {"prog", "-port", "2147483648", "-info", info}, false, 0, "", ""},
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

}  // namespace
