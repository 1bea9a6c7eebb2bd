// Every test of an executable linked with this runs in the plugin folder of the source tree, as
// the plugin runs in its own folder: shipped files are addressed relative to the working
// directory.
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

class PluginFolder : public ::testing::Environment {
public:
    void SetUp() override {
        ASSERT_EQ(::chdir(VORN_PLUGIN_SOURCE_DIR), 0) << VORN_PLUGIN_SOURCE_DIR;
    }
};

[[maybe_unused]] const auto* const plugin_folder =
    ::testing::AddGlobalTestEnvironment(new PluginFolder);

}  // namespace
