#include "host/command_queue.hpp"

#include <gtest/gtest.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/thread_pool.hpp>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace asio = boost::asio;
using plugin::host::CommandQueue;
using Push = CommandQueue::Push;
using Frames = std::vector<std::string>;

namespace {

// Tests the optional, not the text, so an empty frame would not end the loop.
Frames drain(CommandQueue& queue) {
    Frames out;
    while (auto frame = queue.try_pop()) out.push_back(std::move(*frame));
    return out;
}

// Both parts make the key: an image and a title for the same context do not replace each other.
CommandQueue::Key image(const char* context) {
    return {"setImage", context};
}

TEST(CommandQueue, AKeyedFrameTakesThePlaceOfTheUnsentOneAndEverythingElseKeepsItsOrder) {
    asio::io_context io;
    CommandQueue queue(io.get_executor());
    queue.push("a");
    queue.push(image("C1"), "img C1 1");
    queue.push("b");
    queue.push(image("C2"), "img C2 1");
    queue.push({"setTitle", "C1"}, "title C1");
    queue.push(image("C1"), "img C1 2");
    queue.push("c");
    queue.push(image("C1"), "img C1 3");
    // Eight pushes leave six entries, since the second and third image for C1 replaced the first.
    EXPECT_EQ(queue.size(), 6u);
    EXPECT_EQ(queue.try_pop(), "a");
    // The newest text comes out at the place of the first push, ahead of "b".
    EXPECT_EQ(queue.try_pop(), "img C1 3");
    // Taken frames are sent: a newer one queues behind everything else.
    queue.push(image("C1"), "img C1 4");
    // C2 is still unsent and keeps its place after "b", while C1 was taken and starts again at the
    // end.
    queue.push(image("C2"), "img C2 2");
    EXPECT_EQ(drain(queue), (Frames{"b", "img C2 2", "title C1", "c", "img C1 4"}));
}

// A key's settings write and the read of them that follows it: one of each unsent per key.
TEST(CommandQueue, AFollowedFrameTakesThePlaceOfTheUnsentOneAndKeepsOneFollowUpAfterIt) {
    asio::io_context io;
    CommandQueue queue(io.get_executor());
    auto set = [](const char* c) { return CommandQueue::Key{"setSettings", c}; };
    auto get = [](const char* c) { return CommandQueue::Key{"getSettings", c}; };
    EXPECT_EQ(queue.push_followed(set("K"), "set K 1", get("K"), "get K"), Push::queued);
    queue.push("x");
    EXPECT_EQ(queue.push_followed(set("K"), "set K 2", get("K"), "get K"), Push::pending);
    EXPECT_EQ(queue.push_followed(set("J"), "set J 1", get("J"), "get J"), Push::queued);
    EXPECT_EQ(queue.size(), 5u);
    EXPECT_EQ(queue.try_pop(), "set K 2");
    // The write is sent but its read is not: a new write goes behind it, and so does the read.
    EXPECT_EQ(queue.push_followed(set("K"), "set K 3", get("K"), "get K"), Push::pending);
    EXPECT_EQ(drain(queue), (Frames{"x", "set J 1", "get J", "set K 3", "get K"}));
    EXPECT_EQ(queue.push_followed(set("K"), "set K 4", get("K"), "get K"), Push::queued);
    EXPECT_EQ(drain(queue), (Frames{"set K 4", "get K"}));
}

TEST(CommandQueue, AFrameMadeOnTakeIsQueuedOnceWhileUnsentAndMadeWhenTaken) {
    asio::io_context io;
    CommandQueue queue(io.get_executor());
    int version = 1;
    // Reads version by reference, so the text shows when the maker was called, not when it was
    // pushed.
    auto make = [&]() -> std::optional<std::string> { return "doc " + std::to_string(version); };
    const CommandQueue::Key key{"setGlobalSettings", "U"};
    EXPECT_EQ(queue.push_made_on_take(key, make), Push::queued);
    queue.push("get");
    queue.push(image("C"), "img");
    version = 2;
    // The entry is still waiting, so nothing is added; the sender learns that its change will go
    // out with it.
    EXPECT_EQ(queue.push_made_on_take(key, make), Push::pending);
    version = 3;
    // Version 3 was set after both pushes: the frame is made at the moment it is taken.
    EXPECT_EQ(queue.try_pop(), "doc 3");
    // Taking the frame freed the key, so this is a new entry, behind "get" and "img".
    EXPECT_EQ(queue.push_made_on_take(key, make), Push::queued);
    version = 4;
    EXPECT_EQ(drain(queue), (Frames{"get", "img", "doc 4"}));

    // A maker with nothing to send is skipped.
    queue.push_made_on_take(key, [] { return std::optional<std::string>(); });
    // try_pop() has to go on to this frame; if it returned nothing for the empty maker, drain()
    // would stop too early.
    queue.push("after");
    EXPECT_EQ(drain(queue), Frames{"after"});
}

// A key's marks (showOk, showAlert) fold while the unsent one is the last command of its key; a
// mark never moves before a command of its key queued ahead of it.
TEST(CommandQueue, AMarkTakesThePlaceOfTheUnsentMarkOnlyWhileItIsTheLastOfItsKey) {
    asio::io_context io;
    CommandQueue queue(io.get_executor());
    auto mark = [](const char* c) { return CommandQueue::Key{"mark", c}; };
    EXPECT_EQ(queue.push_mark(mark("K"), "ok K 1"), Push::queued);
    queue.push("plain");
    queue.push(image("J"), "img J");
    queue.push_mark(mark("J"), "ok J 1");
    // Frames of other keys, or of none, between two marks of K do not keep them apart.
    EXPECT_EQ(queue.push_mark(mark("K"), "alert K 2"), Push::queued);
    queue.push_mark(mark("K"), "ok K 3");
    EXPECT_EQ(queue.size(), 4u);
    // An image of K queued after the mark: the next mark comes after that image.
    queue.push(image("K"), "img K 1");
    queue.push_mark(mark("K"), "ok K 4");
    // The image's newer frame takes the image's place, before the mark: the mark stays last.
    queue.push(image("K"), "img K 2");
    queue.push_mark(mark("K"), "alert K 5");
    queue.push_mark(mark("J"), "alert J 2");
    EXPECT_EQ(drain(queue),
              (Frames{"ok K 3", "plain", "img J", "alert J 2", "img K 2", "alert K 5"}));

    // A mark that was taken is sent: the next one queues anew.
    queue.push_mark(mark("K"), "ok K 6");
    EXPECT_EQ(queue.try_pop(), "ok K 6");
    queue.push_mark(mark("K"), "ok K 7");
    queue.push_mark(mark("K"), "ok K 8");
    EXPECT_EQ(drain(queue), Frames{"ok K 8"});

    // A key's settings written after its mark keep the next mark after them as well.
    queue.push_mark(mark("K"), "ok K 9");
    queue.push_followed({"setSettings", "K"}, "set K", {"getSettings", "K"}, "get K");
    queue.push_mark(mark("K"), "ok K 10");
    EXPECT_EQ(drain(queue), (Frames{"ok K 9", "set K", "get K", "ok K 10"}));
}

TEST(CommandQueue, EndedOrFailedRefusesPushesAndDrainsWhatIsLeft) {
    asio::io_context io;
    for (bool failed : {false, true}) {
        CommandQueue queue(io.get_executor());
        queue.push("left");
        failed ? queue.fail() : queue.close();
        const Push refused = failed ? Push::failed : Push::ended;
        EXPECT_EQ(queue.push("late"), refused);
        EXPECT_EQ(queue.push(image("C"), "late"), refused);
        EXPECT_EQ(queue.push_mark({"mark", "C"}, "late"), refused);
        EXPECT_EQ(
            queue.push_made_on_take({"k", ""}, [] { return std::optional<std::string>("x"); }),
            refused);
        std::vector<std::optional<std::string>> popped;
        asio::co_spawn(
            io,
            [&]() -> asio::awaitable<void> {
                popped.push_back(co_await queue.pop());
                popped.push_back(co_await queue.pop());
            },
            [](std::exception_ptr e) {
                if (e) std::rethrow_exception(e);
            });
        io.restart();
        io.run();
        EXPECT_EQ(popped, (std::vector<std::optional<std::string>>{"left", std::nullopt}));
    }
}

TEST(CommandQueue, PopWaitsForAFrame) {
    asio::io_context io;
    CommandQueue queue(io.get_executor());
    std::optional<std::string> got;
    asio::co_spawn(
        io, [&]() -> asio::awaitable<void> { got = co_await queue.pop(); },
        [](std::exception_ptr e) {
            if (e) std::rethrow_exception(e);
        });
    // poll() runs what is ready and does not block: the coroutine gets as far as pop() and waits
    // there.
    io.poll();
    EXPECT_FALSE(got);
    queue.push(image("C"), "img");
    // The push made the coroutine ready, but it continues only when the context is run again.
    io.poll();
    EXPECT_EQ(got, "img");
}

// Producers on several threads against one consumer: plain frames all arrive in each producer's
// order, and the last image of every key arrives last for that key.
TEST(CommandQueueThreaded, ProducersAndTheConsumerAgree) {
    asio::thread_pool pool(3);
    CommandQueue queue(pool.get_executor());
    constexpr int producers = 3;
    constexpr int rounds = 2000;
    Frames got;
    asio::co_spawn(
        pool,
        [&]() -> asio::awaitable<void> {
            while (auto frame = co_await queue.pop()) got.push_back(std::move(*frame));
        },
        [](std::exception_ptr e) {
            if (e) std::rethrow_exception(e);
        });
    std::vector<std::thread> threads;
    for (int p = 0; p < producers; ++p) {
        threads.emplace_back([&queue, p] {
            const std::string key = "K" + std::to_string(p);
            for (int i = 0; i < rounds; ++i) {
                queue.push("plain " + std::to_string(p) + " " + std::to_string(i));
                queue.push({"setImage", key}, key + " " + std::to_string(i));
            }
        });
    }
    for (auto& t : threads) t.join();
    // Closed only after the producers are done, so no push is refused. The consumer then empties
    // the queue and ends, which lets pool.join() return; got is read after that and needs no lock.
    queue.close();
    pool.join();

    std::map<std::string, int> last_plain;
    std::map<std::string, int> last_image;
    for (const std::string& frame : got) {
        // Splits at the last space: "plain 1 42" gives "plain 1" and 42, "K1 42" gives "K1" and
        // 42.
        const auto space = frame.rfind(' ');
        const int n = std::stoi(frame.substr(space + 1));
        const std::string who = frame.substr(0, space);
        auto& last = frame.starts_with("plain") ? last_plain : last_image;
        auto [it, added] = last.try_emplace(who, n);
        if (!added) {
            // Greater, not greater by one: an image may be replaced before it is taken, which
            // leaves gaps.
            EXPECT_GT(n, it->second) << frame;
            it->second = n;
        }
    }
    ASSERT_EQ(last_plain.size(), static_cast<std::size_t>(producers));
    for (const auto& [who, n] : last_plain) EXPECT_EQ(n, rounds - 1) << who;
    for (const auto& [who, n] : last_image) EXPECT_EQ(n, rounds - 1) << who;
    std::size_t plain = 0;
    for (const std::string& frame : got) plain += frame.starts_with("plain") ? 1 : 0;
    // All 3 * 2000 = 6000 plain frames must arrive. Images are not counted, as the number replaced
    // depends on timing.
    EXPECT_EQ(plain, static_cast<std::size_t>(producers * rounds));
}

}  // namespace
