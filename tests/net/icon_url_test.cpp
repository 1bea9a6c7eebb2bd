/*
 * Checks that an icon URL is the host base followed directly by a path, and that the base comes
 * from the environment or else from the build. The joining and choosing functions take their
 * inputs as arguments, so tables of cases can drive them in this process. The base shared by the
 * whole process is fixed at its first use, so tests that set the environment run in a child
 * process and report through its exit code.
 */
#include "net/icon_url.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

using namespace plugin::net;

namespace {

TEST(IconUrl, AppendsAPathThatBeginsWithASlashUnchangedAndRefusesAnyOther) {
    struct Case {
        std::optional<std::string_view> path;
        std::optional<std::string> expected;
    };
    const std::string base = "https://icons.example";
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
    // A null pointer stands for an unset variable, which is how getenv reports one.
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

TEST(IconUrl, UsesTheProcessIconHostBase) {
    EXPECT_EQ(icon_url("/a.png"), icon_host_base() + "/a.png");
    EXPECT_EQ(icon_url(std::nullopt), std::nullopt);
    EXPECT_EQ(icon_url("a.png"), std::nullopt);
}

// The base is read on the first use in a process, so these run in a fresh child process each.
TEST(IconUrlDeathTest, TheBuildValueIsTheBaseWithoutTheEnvironment) {
    // The threadsafe style runs the test binary again for the child, whereas a plain fork would
    // inherit a base that an earlier test had already fixed.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            ::unsetenv("VORN_ICON_HOST");
            std::exit(icon_host_base() == VORN_ICON_HOST_BUILD ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

TEST(IconUrlDeathTest, TheEnvironmentIsReadOnceAtFirstUse) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The order matters: the first icon_url call fixes the base, so the second setenv must change
    // nothing.
    EXPECT_EXIT(
        {
            ::setenv("VORN_ICON_HOST", "https://localhost:8443", 1);
            const bool first = icon_url("/x.png") == "https://localhost:8443/x.png";
            ::setenv("VORN_ICON_HOST", "https://other.example", 1);
            const bool kept = icon_host_base() == "https://localhost:8443";
            std::exit(first && kept ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

}  // namespace
