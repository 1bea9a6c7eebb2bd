#include "host/web_app_presence.hpp"

#include <gtest/gtest.h>

#include <boost/asio/bind_cancellation_slot.hpp>
#include <boost/asio/cancellation_signal.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <memory>
#include <string>
#include <vector>

#include "host/action_registry.hpp"
#include "host/follow_web_app.hpp"
#include "host/kind_facts.hpp"
#include "support/fail_on_exception.hpp"
#include "support/link_rig.hpp"
#include "support/manual_clock.hpp"

namespace asio = boost::asio;
using namespace plugin::host;
using namespace std::chrono_literals;
using plugin::test::ManualClock;

namespace {

using time_point = WebAppPresence::time_point;

// A life of the web-app connections, one step at `ms` after the start; after each, whether the
// keys show the web app as live, and whether that step turned it (counted as a change of data).
struct Step {
    int ms;
    enum { open, close, settle } op;
    bool live;
    bool turned;
};

struct PresenceCase {
    const char* name;
    std::vector<Step> steps;
};

TEST(WebAppPresence, LiveFromTheFirstConnectionUntilTheGraceAfterTheLastHasPassed) {
    const std::vector<PresenceCase> cases = {
        {"away until the first connection",
         {{0, Step::settle, false, false},
          {5000, Step::settle, false, false},
          {6000, Step::open, true, true}}},
        {"away once the grace after the last close has passed",
         {{0, Step::open, true, true},
          {100, Step::close, true, false},
          {3099, Step::settle, true, false},
          {3100, Step::settle, false, true},
          {9000, Step::settle, false, false}}},
        {"a reload within the grace does not turn",
         {{0, Step::open, true, true},
          {100, Step::close, true, false},
          {2000, Step::open, true, false},
          {6000, Step::settle, true, false},
          {6500, Step::close, true, false},
          {9499, Step::settle, true, false},
          {9500, Step::settle, false, true}}},
        {"the grace starts at the last of several closes",
         {{0, Step::open, true, true},
          {10, Step::open, true, false},
          {100, Step::close, true, false},
          {3100, Step::settle, true, false},
          {4000, Step::close, true, false},
          {6999, Step::settle, true, false},
          {7000, Step::settle, false, true}}},
        {"a close with none open changes nothing",
         {{0, Step::close, false, false}, {5000, Step::settle, false, false}}},
    };
    const time_point start{std::chrono::hours(1)};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        asio::io_context io;
        DataVersion version;
        WebAppPresence presence(version, io.get_executor());
        for (const auto& step : c.steps) {
            SCOPED_TRACE(step.ms);
            const auto now = start + std::chrono::milliseconds(step.ms);
            const auto before = version.now();
            if (step.op == Step::open) presence.opened();
            if (step.op == Step::close) presence.closed(now);
            presence.settle(now);
            EXPECT_EQ(presence.live(), step.live);
            EXPECT_EQ(version.now() != before, step.turned);
        }
    }
}

TEST(WebAppPresence, ARequestHasSomeoneToReceiveItOnlyWhileAConnectionIsOpen) {
    asio::io_context io;
    DataVersion version;
    WebAppPresence presence(version, io.get_executor());
    const time_point now{std::chrono::hours(1)};
    EXPECT_FALSE(presence.open());
    presence.opened();
    presence.opened();
    presence.closed(now);
    EXPECT_TRUE(presence.open());
    presence.closed(now);
    // Within the grace the keys are still live, but no request would arrive.
    EXPECT_TRUE(presence.live());
    EXPECT_FALSE(presence.open());
}

// Counts the times the follower had its keys drawn again.
class Redrawn final : public KeyAction {
public:
    Redrawn() : KeyAction(facts_) {}
    asio::awaitable<void> redraw_keys(HostLink) override {
        ++count;
        co_return;
    }
    int count = 0;

private:
    static inline const KindFacts facts_{.uuid = "com.vorn.streamdeck.test"};
};

TEST(FollowWebApp, RedrawsTheKeysWhenTheyTurnLiveAndOnceTheGraceHasPassed) {
    asio::io_context io;
    auto clock = std::make_shared<ManualClock>();
    const plugin::test::LinkRig rig(io.get_executor(), clock, "PLUGIN");
    auto action = std::make_shared<Redrawn>();
    ActionRegistry registry;
    registry.register_action(action);
    asio::cancellation_signal stop;
    bool ended = false;
    asio::co_spawn(io, follow_web_app(rig.link, registry, io.get_executor()),
                   asio::bind_cancellation_slot(stop.slot(), [&](std::exception_ptr e) {
                       ended = true;
                       plugin::test::rethrow(e);
                   }));
    const auto run = [&] {
        io.restart();
        io.poll();
    };
    run();
    EXPECT_EQ(action->count, 0);  // away from the start: the keys draw it themselves

    rig.link.web_app_opened();
    run();
    EXPECT_EQ(action->count, 1);
    EXPECT_TRUE(rig.link.web_app_live());

    // A reload: closed and opened again within the grace.
    rig.link.web_app_closed();
    run();
    clock->advance(2000ms);
    run();
    rig.link.web_app_opened();
    run();
    clock->advance(5000ms);
    run();
    EXPECT_EQ(action->count, 1);
    EXPECT_TRUE(rig.link.web_app_live());

    rig.link.web_app_closed();
    run();
    clock->advance(web_app_grace - 1ms);
    run();
    EXPECT_EQ(action->count, 1);
    EXPECT_TRUE(rig.link.web_app_live());
    clock->advance(1ms);
    run();
    EXPECT_EQ(action->count, 2);
    EXPECT_FALSE(rig.link.web_app_live());
    EXPECT_EQ(clock->sleepers(), 0u);

    stop.emit(asio::cancellation_type::all);
    run();
    EXPECT_TRUE(ended);
}

}  // namespace
