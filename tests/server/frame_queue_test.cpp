/*
 * Drives a FrameQueue with tiny limits on an io_context that moves only when a test runs it.
 * push() is called directly and answers at once, while pop() and ended() are coroutines that run()
 * below carries to their end. The first test crosses each limit and looks at what is left in the
 * queue; the second frees room with pop(), then closes the queue and drains it.
 */
#include "server/frame_queue.hpp"

#include <gtest/gtest.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>

namespace plugin::test {
namespace {

namespace asio = boost::asio;
using server::FrameLimits;
using server::FrameQueue;
using Push = FrameQueue::Push;

// Runs `task` on `io` to its end and returns its result.
template <class T>
T run(asio::io_context& io, asio::awaitable<T> task) {
    // For pop() T is itself an optional, so a nullopt from the queue still fills this outer one:
    // "ended with no frame" stays distinct from "never completed".
    std::optional<T> result;
    asio::co_spawn(io, std::move(task), [&](std::exception_ptr e, T value) {
        if (e) std::rethrow_exception(e);
        result = std::move(value);
    });
    // The same io_context serves several calls, and a finished run() leaves it stopped; without
    // restart() the next run() would return at once.
    io.restart();
    io.run();
    EXPECT_TRUE(result) << "did not complete";
    return result.value_or(T{});
}

TEST(FrameQueue, OverflowsPastEitherLimitAndDropsWhatWaits) {
    struct Case {
        const char* name;
        std::vector<std::string> frames;
        std::vector<Push> pushed;
    } cases[] = {
        {"up to the frame limit", {"a", "b", "c"}, {Push::queued, Push::queued, Push::queued}},
        {"one frame more",
         {"a", "b", "c", "d", "e"},
         {Push::queued, Push::queued, Push::queued, Push::overflowed, Push::overflowed}},
        {"up to the byte limit", {"12345", "67890"}, {Push::queued, Push::queued}},
        {"one byte more", {"12345", "678901"}, {Push::queued, Push::overflowed}},
        {"a large frame alone", {std::string(64, 'x')}, {Push::queued}},
        {"a large frame behind another",
         {"a", std::string(64, 'x')},
         {Push::queued, Push::overflowed}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        asio::io_context io;
        // Three frames or ten bytes: "12345" and "67890" make exactly 10 and fit, "678901" would
        // make 11. The 64-byte frame is taken only because nothing waits ahead of it.
        FrameQueue queue(io.get_executor(), FrameLimits{3, 10});
        std::vector<Push> pushed;
        for (const auto& f : c.frames) pushed.push_back(queue.push(f));
        EXPECT_EQ(pushed, c.pushed);
        const bool overflowed = c.pushed.back() == Push::overflowed;
        EXPECT_EQ(queue.overflowed(), overflowed);
        if (overflowed) {
            EXPECT_EQ(run(io, queue.pop()), std::nullopt) << "frames kept after the overflow";
            EXPECT_TRUE(run(io, queue.ended()));
        } else {
            EXPECT_EQ(run(io, queue.pop()), c.frames.front());
        }
    }
}

TEST(FrameQueue, TakenFramesMakeRoomAndAnEndIsNoOverflow) {
    asio::io_context io;
    FrameQueue queue(io.get_executor(), FrameLimits{2, 100});
    EXPECT_EQ(queue.push("a"), Push::queued);
    EXPECT_EQ(queue.push("b"), Push::queued);
    // Without this pop, "c" would be a third frame against a limit of two.
    EXPECT_EQ(run(io, queue.pop()), "a");
    EXPECT_EQ(queue.push("c"), Push::queued);

    // ended() waits for the end; a close is an end without overflow, and what was queued can
    // still be taken.
    std::optional<bool> ended;
    asio::co_spawn(io, queue.ended(), [&](std::exception_ptr, bool v) { ended = v; });
    io.restart();
    // poll() returns once nothing is ready, so the coroutine still waiting in ended() cannot hold
    // the test up.
    io.poll();
    EXPECT_FALSE(ended);
    queue.close();
    io.restart();
    io.run();
    // An empty optional would fail here too, so this checks both that ended() has finished and
    // that it reported no overflow.
    EXPECT_EQ(ended, false);
    EXPECT_EQ(queue.push("d"), Push::closed);
    EXPECT_EQ(run(io, queue.pop()), "b");
    EXPECT_EQ(run(io, queue.pop()), "c");
    EXPECT_EQ(run(io, queue.pop()), std::nullopt);
}

}  // namespace
}  // namespace plugin::test
