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
// live until the test and its fixture's members (the hosts among them) have gone. Each then ends
// as its host connection has, normally, which runs a sanitizer build's leak check; once ended,
// each is checked for sanitizer reports and what each wrote is shown when the test failed.
class PluginTest : public ::testing::Test {
protected:
    ~PluginTest() override;

    // Starts the built plugin as PluginProcess does.
    PluginProcess& launch(std::vector<std::string> args,
                          std::map<std::string, std::string> env = {},
                          std::filesystem::path working_dir = {},
                          Process::Streams streams = Process::Streams::files);

private:
    std::vector<std::unique_ptr<PluginProcess>> plugins_;
};

}  // namespace plugin::test
