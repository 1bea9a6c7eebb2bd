// The AddressSanitizer build's plugin runs the leak check when it ends normally, and the
// end-to-end fixture's check of its standard error sees the report.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <memory>

#include "e2e/plugin_fixture.hpp"
#include "support/fake_host.hpp"
#include "support/plugin_process.hpp"

namespace plugin::test {
namespace {

// A fixture as the end-to-end tests have them: the host a member, so that it goes after
// TearDown, with the fixture. Its plugin is told to treat every block as unreachable, so that
// a leak check that runs always reports.
class PluginWithItsHost final : public PluginTest {
public:
    void start() {
        launch(PluginProcess::host_args(host.port()),
               {{"LSAN_OPTIONS", "use_globals=0:use_stacks=0:use_registers=0:use_tls=0"}});
        ASSERT_TRUE(host.wait_connected());
        ASSERT_TRUE(host.wait_for_event("getGlobalSettings"));
    }
    // What GoogleTest does after the test body.
    void end() { TearDown(); }

private:
    void TestBody() override {}

    FakeHost host;
};

TEST(PluginFixture, SeesTheLeakCheckOfAPluginThatEndsWithItsTest) {
#if !defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the leak check runs in the AddressSanitizer build";
#endif
    EXPECT_NONFATAL_FAILURE(
        {
            auto fixture = std::make_unique<PluginWithItsHost>();
            fixture->start();
            fixture->end();
        },
        "LeakSanitizer");
}

}  // namespace
}  // namespace plugin::test
