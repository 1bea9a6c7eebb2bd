#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "support/plugin_process.hpp"

namespace plugin::test {

// The fixture of every end-to-end test: the plugin processes a test starts through launch()
// live until the test ends; then each is checked for sanitizer reports, what each wrote is
// shown when the test failed, and those still running are killed.
class PluginTest : public ::testing::Test {
protected:
    // Starts the built plugin as PluginProcess does.
    PluginProcess& launch(std::vector<std::string> args, Environment env = {},
                          std::filesystem::path working_dir = {},
                          Process::Streams streams = Process::Streams::files);
    void TearDown() override;

private:
    std::vector<std::unique_ptr<PluginProcess>> plugins_;
};

// Polls `done` until it holds or `timeout` has passed; whether it held.
template <class Done>
bool wait_until(Done done, std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

}  // namespace plugin::test
