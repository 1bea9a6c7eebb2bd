#include "e2e/plugin_fixture.hpp"

#include <chrono>
#include <iostream>
#include <string>

namespace plugin::test {

PluginProcess& PluginTest::launch(std::vector<std::string> args, Environment env,
                                  std::filesystem::path working_dir, Process::Streams streams) {
    plugins_.push_back(std::make_unique<PluginProcess>(std::move(args), std::move(env),
                                                       std::move(working_dir), streams));
    return *plugins_.back();
}

PluginTest::~PluginTest() {
    for (const auto& plugin : plugins_) {
        // The hosts have gone with the fixture's members: the plugin ends as its host connection
        // has, and a sanitizer build checks for leaks on the way.
        const auto status = plugin->wait_exit(std::chrono::seconds(30));
        EXPECT_TRUE(status) << "plugin " << plugin->pid() << " did not end with its host";
        // A sanitizer build of the plugin reports its findings on standard error.
        expect_no_sanitizer_report(*plugin);
        if (HasFailure()) {
            std::cerr << "plugin " << plugin->pid()
                      << " ended: " << (status ? std::to_string(*status) : std::string("no"))
                      << "\nstdout:\n"
                      << plugin->out() << "stderr:\n"
                      << plugin->err() << '\n';
        }
        plugin->kill();
    }
}

}  // namespace plugin::test
