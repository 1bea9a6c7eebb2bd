#include "e2e/plugin_fixture.hpp"

#include <iostream>

namespace plugin::test {

PluginProcess& PluginTest::launch(std::vector<std::string> args, Environment env,
                                  std::filesystem::path working_dir, Process::Streams streams) {
    plugins_.push_back(std::make_unique<PluginProcess>(std::move(args), std::move(env),
                                                       std::move(working_dir), streams));
    return *plugins_.back();
}

void PluginTest::TearDown() {
    for (const auto& plugin : plugins_) {
        // A sanitizer build of the plugin reports its findings on standard error.
        expect_no_sanitizer_report(*plugin);
        if (HasFailure()) {
            std::cerr << "plugin " << plugin->pid() << " running: " << plugin->running()
                      << "\nstdout:\n"
                      << plugin->out() << "stderr:\n"
                      << plugin->err() << '\n';
        }
        // Ended before the test's folders and hosts go.
        plugin->kill();
    }
}

}  // namespace plugin::test
