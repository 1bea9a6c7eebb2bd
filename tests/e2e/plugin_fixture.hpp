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
// live until the test and its fixture's members (the hosts among them) have gone. Each then ends
// as its host connection has, normally, which runs a sanitizer build's leak check; once ended,
// each is checked for sanitizer reports and what each wrote is shown when the test failed.
class PluginTest : public ::testing::Test {
protected:
    ~PluginTest() override;

    // Starts the built plugin as PluginProcess does.
    PluginProcess& launch(std::vector<std::string> args, Environment env = {},
                          std::filesystem::path working_dir = {},
                          Process::Streams streams = Process::Streams::files);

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
