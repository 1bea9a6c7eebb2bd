// The watch that runs its function once a burst of work has paused, on an injected clock.
#include "async/settle_watch.hpp"

#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>
#include <chrono>
#include <memory>

#include "support/manual_clock.hpp"

namespace {

using namespace std::chrono_literals;

TEST(SettleWatch, RunsOnceAPauseFollowsTheLatestBusyAndThenWaitsForNothing) {
    boost::asio::io_context io;
    auto clock = std::make_shared<plugin::test::ManualClock>();
    int settled = 0;
    auto watch =
        plugin::async::SettleWatch::make(io.get_executor(), clock, 250ms, [&] { ++settled; });
    // Runs what is ready; the context stops whenever it runs out of work.
    auto poll = [&] {
        io.restart();
        io.poll();
    };
    poll();
    EXPECT_EQ(clock->sleepers(), 0u);

    // Work goes on: every busy() puts the pause off.
    watch->busy();
    poll();
    for (int i = 0; i < 5; ++i) {
        clock->advance(200ms);
        watch->busy();
        poll();
        EXPECT_EQ(settled, 0);
    }
    clock->advance(249ms);
    poll();
    EXPECT_EQ(settled, 0);
    clock->advance(1ms);
    poll();
    EXPECT_EQ(settled, 1);
    // Nothing sleeps any more, however long nothing happens.
    EXPECT_EQ(clock->sleepers(), 0u);
    clock->advance(1h);
    poll();
    EXPECT_EQ(settled, 1);

    // The next burst settles again.
    watch->busy();
    watch->busy();
    poll();
    clock->advance(250ms);
    poll();
    EXPECT_EQ(settled, 2);
    EXPECT_EQ(clock->sleepers(), 0u);
}

}  // namespace
