/*
 * Checks how icon addresses are built, first through the free functions and then through Icons.
 * icon_url joins a base and an optional path, choose_icon_host_base picks between an environment
 * value and a build value, and Icons applies the joining rule to the base it was constructed with.
 * Nothing here goes to the network.
 */
#include "net/icon_url.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "async/clock.hpp"
#include "net/icons.hpp"

using namespace plugin::net;

namespace {

TEST(IconUrl, AppendsAPathThatBeginsWithASlashUnchangedAndRefusesAnyOther) {
    struct Case {
        std::optional<std::string_view> path;
        std::optional<std::string> expected;
    };
    const std::string base = "https://icons.example";
    // The base ends without a slash, so the path's own first character decides where the host
    // ends. Joined as they are, "@evil.example/x.png" would turn icons.example into user info and
    // ":8443/x.png" would add a port.
    const Case cases[] = {
        {std::nullopt, std::nullopt},
        {"/common/icons/a.png", "https://icons.example/common/icons/a.png"},
        {"/", "https://icons.example/"},
        {"//double.png", "https://icons.example//double.png"},
        {"/with space/é.png?v=1#x", "https://icons.example/with space/é.png?v=1#x"},
        {"/a%20b/../c.jpg", "https://icons.example/a%20b/../c.jpg"},
        // Mend: without the leading "/" the path would run into the host name.
        {"", std::nullopt},
        {"icon.png", std::nullopt},
        {"@evil.example/x.png", std::nullopt},
        {".evil.example/x.png", std::nullopt},
        {":8443/x.png", std::nullopt},
        {"\\x.png", std::nullopt},
        {" /x.png", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(icon_url(base, c.path), c.expected) << (c.path ? *c.path : "(no path)");
    }
}

TEST(IconUrl, TheEnvironmentOverridesTheBuildValueUnlessEmpty) {
    struct Case {
        const char* environment;
        std::string expected;
    };
    const Case cases[] = {
        {nullptr, "https://build.example"},
        {"", "https://build.example"},
        {"https://localhost:8443", "https://localhost:8443"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(choose_icon_host_base(c.environment, "https://build.example"), c.expected)
            << (c.environment ? c.environment : "(unset)");
    }
}

TEST(IconUrl, TheIconsOfARunUseTheBaseTheyWereMadeWith) {
    const plugin::async::SteadyClock clock;
    // The clock is declared first so that it is destroyed after icons. The cache directory is
    // relative to the working directory, where the last check looks for it.
    Icons icons("https://icons.example", "unused-cache", clock);
    EXPECT_EQ(icons.url("/a.png"), "https://icons.example/a.png");
    EXPECT_EQ(icons.url(std::nullopt), std::nullopt);
    EXPECT_EQ(icons.url("a.png"), std::nullopt);
    EXPECT_FALSE(std::filesystem::exists("unused-cache")) << "made before anything is stored";
}

}  // namespace
