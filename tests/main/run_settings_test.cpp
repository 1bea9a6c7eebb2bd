// The run's settings as the environment gives them at start: each variable reaches the part of
// the record that its user is handed, and a value that cannot be used keeps the default.
#include "main/run_settings.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "vorn/app_addresses.hpp"

namespace {

using plugin::app::read_run_settings;

constexpr const char* variables[] = {
    "VORN_COMPANION_PORT", "VORN_COMPANION_RETRY_MS", "VORN_ICON_HOST", "VORN_APP_URL",
    "VORN_APP_BETA_URL",   "VORN_OPEN_COMMAND",       "VORN_THREADS",
};

// Clears the run's variables for one test, and again when it ends.
struct Unset {
    Unset() { clear(); }
    ~Unset() { clear(); }
    static void clear() {
        for (const char* name : variables) ::unsetenv(name);
    }
};

// The server tries again to listen every 10 s; VORN_COMPANION_RETRY_MS may name another interval
// within bounds, and anything else keeps the 10 s.
TEST(RunSettings, TakeTheRetryIntervalFromTheEnvironmentWithinBounds) {
    const Unset unset;
    EXPECT_EQ(read_run_settings().server.bind_retry, std::chrono::seconds(10));
    const struct {
        const char* text;
        std::chrono::milliseconds retry;
    } cases[] = {
        {"250", std::chrono::milliseconds(250)}, {"1", std::chrono::milliseconds(1)},
        {"3600000", std::chrono::hours(1)},      {"0", std::chrono::seconds(10)},
        {"3600001", std::chrono::seconds(10)},   {"-5", std::chrono::seconds(10)},
        {"+5", std::chrono::seconds(10)},        {"5s", std::chrono::seconds(10)},
        {"", std::chrono::seconds(10)},
    };
    for (const auto& c : cases) {
        ::setenv("VORN_COMPANION_RETRY_MS", c.text, 1);
        EXPECT_EQ(read_run_settings().server.bind_retry, c.retry) << c.text;
    }
}

// The pool runs a thread per processor; VORN_THREADS may name another count within bounds, and
// anything else keeps one per processor.
TEST(RunSettings, TakeThePoolsThreadsFromTheEnvironmentWithinBounds) {
    const Unset unset;
    const unsigned processors = std::max(1u, std::thread::hardware_concurrency());
    EXPECT_EQ(read_run_settings().threads, processors);
    const struct {
        const char* text;
        unsigned threads;
    } cases[] = {
        {"2", 2},
        {"1", 1},
        {"1024", 1024},
        {"0", processors},
        {"1025", processors},
        {"-2", processors},
        {"+2", processors},
        {"2 ", processors},
        {"", processors},
    };
    for (const auto& c : cases) {
        ::setenv("VORN_THREADS", c.text, 1);
        EXPECT_EQ(read_run_settings().threads, c.threads) << c.text;
    }
}

TEST(RunSettings, TheIconHostIsTheEnvironmentsValueOrElseTheBuilds) {
    const Unset unset;
    EXPECT_EQ(read_run_settings().icon_host, VORN_ICON_HOST_BUILD);
    ::setenv("VORN_ICON_HOST", "https://localhost:8443", 1);
    EXPECT_EQ(read_run_settings().icon_host, "https://localhost:8443");
    ::setenv("VORN_ICON_HOST", "", 1);
    EXPECT_EQ(read_run_settings().icon_host, VORN_ICON_HOST_BUILD);
}

// The port, the web app's addresses (and so the origins the server lets in) and the opener: each
// as given, or its default when unset.
TEST(RunSettings, EachVariableReachesThePartThatUsesIt) {
    const Unset unset;
    const auto built = plugin::vorn::app_addresses(std::nullopt, std::nullopt);
    const auto defaults = read_run_settings();
    EXPECT_EQ(defaults.server.port, 9120);
    EXPECT_EQ(defaults.server.port_text, "9120");
    EXPECT_EQ(defaults.app.addresses.regular, built.regular);
    EXPECT_EQ(defaults.app.addresses.beta, built.beta);
    EXPECT_EQ(defaults.app.opener, "");

    ::setenv("VORN_COMPANION_PORT", "9333", 1);
    ::setenv("VORN_APP_URL", "https://App.Vorn.test/", 1);
    ::setenv("VORN_APP_BETA_URL", "https://beta.vorn.test:8443/next", 1);
    ::setenv("VORN_OPEN_COMMAND", "/opt/open here", 1);
    const auto given = read_run_settings();
    EXPECT_EQ(given.server.port, 9333);
    EXPECT_EQ(given.server.port_text, "9333");
    EXPECT_EQ(given.app.addresses.regular, "https://App.Vorn.test/");
    EXPECT_EQ(given.app.addresses.beta, "https://beta.vorn.test:8443/next");
    EXPECT_EQ(given.server.allowed_origins,
              (std::vector<std::string>{"https://app.vorn.test", "https://beta.vorn.test:8443"}));
    EXPECT_EQ(given.app.opener, "/opt/open here");

    // A port that is not a port number is kept as given, for the server's error line.
    ::setenv("VORN_COMPANION_PORT", "ninety", 1);
    const auto unusable = read_run_settings();
    EXPECT_EQ(unusable.server.port, std::nullopt);
    EXPECT_EQ(unusable.server.port_text, "ninety");
}

}  // namespace
