#include "support/websocket_peer.hpp"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "support/fake_host.hpp"
#include "support/fake_web_app.hpp"

namespace plugin::test {
namespace {

using namespace std::chrono_literals;

// A host whose frame hook fails on one frame, as a fault of the test support would.
class FailingHost final : public FakeHost {
public:
    ~FailingHost() override { stop(); }

private:
    void on_frame(const std::string& text) override {
        if (text == "fail") throw std::runtime_error("the frame hook failed");
    }
};

// A task of the test support that ends with an exception fails the test that runs, and the
// connection counts as ended, so that the test's waits return instead of running out.
TEST(WebSocketPeer, AFailureInsideItsTasksFailsTheTestInsteadOfVanishing) {
    FailingHost host;
    FakeWebApp app(host.port());
    ASSERT_TRUE(app.connect());
    ASSERT_TRUE(host.wait_connected());
    bool closed = false;
    EXPECT_NONFATAL_FAILURE_ON_ALL_THREADS(
        {
            app.send("fail");
            closed = host.wait_closed(10s);
        },
        "the frame hook failed");
    EXPECT_TRUE(closed);
    EXPECT_FALSE(host.is_open());
}

}  // namespace
}  // namespace plugin::test
