#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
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

}  // namespace plugin::test
