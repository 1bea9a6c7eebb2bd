#include "async/key_draws.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using plugin::async::KeyDraws;

// The contexts of the jobs the drawer takes until it ends, each job dropped (its draw ended)
// before the next is taken; `version` is the data version the drawer reads before each.
std::vector<std::string> drain(KeyDraws& draws, std::uint64_t version) {
    std::vector<std::string> drawn;
    while (auto job = draws.next(version)) drawn.push_back(job->ticket.context());
    return drawn;
}

TEST(KeyDraws, OneDrawerDrawsTheKeysInTheOrderAskedEachOnce) {
    KeyDraws draws;
    EXPECT_TRUE(draws.request("A", 1)) << "no drawer runs: the caller starts one";
    EXPECT_FALSE(draws.request("B", 1)) << "the drawer runs";
    EXPECT_FALSE(draws.request("A", 2)) << "A is in line already: its draw reads the newest data";
    EXPECT_FALSE(draws.request("C", 2));
    EXPECT_EQ(drain(draws, 2), (std::vector<std::string>{"A", "B", "C"}));
    EXPECT_FALSE(draws.request("A", 2)) << "drawn from that data already: a late request";
    EXPECT_TRUE(draws.request("A", 3)) << "the drawer ended with its last job";
    EXPECT_EQ(drain(draws, 3), std::vector<std::string>{"A"});
    EXPECT_EQ(draws.keys(), 3u);
    for (const char* key : {"A", "B", "C"}) draws.forget(key);
    EXPECT_EQ(draws.keys(), 0u) << "the table holds the keys on screen";
}

TEST(KeyDraws, NewerDataWhileAKeyIsDrawnGivesItOneMoreDrawAfterTheOthers) {
    KeyDraws draws;
    draws.request("A", 1);
    draws.request("B", 1);
    auto a = draws.next(1);
    ASSERT_TRUE(a);
    EXPECT_TRUE(a->ticket.current());
    // Data that the draw read already asks for nothing more.
    draws.request("A", 1);
    EXPECT_TRUE(a->ticket.current());
    for (std::uint64_t v = 2; v <= 5; ++v) draws.request("A", v);
    EXPECT_FALSE(a->ticket.current());

    std::vector<std::string> sent;
    EXPECT_FALSE(a->ticket.send_if_current([&] { sent.push_back("old A"); }));
    a.reset();  // the replaced draw ends: A goes back in line, behind B
    auto b = draws.next(5);
    ASSERT_TRUE(b);
    EXPECT_EQ(b->ticket.context(), "B");
    EXPECT_TRUE(b->ticket.send_if_current([&] { sent.push_back("B"); }));
    b.reset();
    auto again = draws.next(5);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->ticket.context(), "A");
    EXPECT_TRUE(again->ticket.send_if_current([&] { sent.push_back("new A"); }));
    again.reset();
    EXPECT_FALSE(draws.next(5)) << "one more draw of A, however often it was asked for";
    EXPECT_EQ(sent, (std::vector<std::string>{"B", "new A"}));
}

TEST(KeyDraws, DataNewerThanTheDrawerReadBeforeTakingAKeyReplacesThatDrawAtOnce) {
    // The drawer read version 1; a request for version 2 came before it took A from the line.
    KeyDraws draws;
    draws.request("A", 1);
    draws.request("A", 2);
    auto a = draws.next(1);
    ASSERT_TRUE(a);
    EXPECT_FALSE(a->ticket.current());
    a.reset();
    EXPECT_EQ(drain(draws, 2), std::vector<std::string>{"A"});
}

TEST(KeyDraws, AForgottenKeyIsNotDrawnAndItsDrawInProgressSendsNothing) {
    KeyDraws draws;
    draws.request("A", 1);
    draws.request("B", 1);
    auto a = draws.next(1);
    ASSERT_TRUE(a);
    draws.request("A", 2);
    draws.forget("A");
    draws.forget("B");
    draws.forget("unknown");
    EXPECT_FALSE(a->ticket.current());
    a.reset();
    EXPECT_TRUE(drain(draws, 2).empty());
    EXPECT_EQ(draws.keys(), 0u);

    // A key that leaves and comes back while its old draw runs is drawn again, whatever that
    // old draw read.
    EXPECT_TRUE(draws.request("C", 3));
    auto c = draws.next(9);
    ASSERT_TRUE(c);
    draws.forget("C");
    draws.request("C", 4);
    EXPECT_FALSE(c->ticket.current());
    c.reset();
    EXPECT_EQ(drain(draws, 9), std::vector<std::string>{"C"});
}

TEST(KeyDraws, AParkedDrawComesBackToTheDrawerBeforeTheKeysInLine) {
    struct Draw final : KeyDraws::Parked {
        explicit Draw(std::string n) : name(std::move(n)) {}
        std::string name;
    };
    KeyDraws draws;
    draws.request("A", 1);
    draws.request("B", 1);
    auto a = draws.next(1);
    ASSERT_TRUE(a);
    // A waits for the network in a task of its own; the drawer goes on, and ends.
    KeyDraws::Ticket parked = std::move(a->ticket);
    a.reset();
    draws.request("A", 1);
    EXPECT_EQ(drain(draws, 1), std::vector<std::string>{"B"});
    EXPECT_TRUE(draws.resume(std::move(parked), std::make_unique<Draw>("fetched A")))
        << "the drawer has ended: the parked draw starts another";
    draws.request("C", 1);
    auto back = draws.next(1);
    ASSERT_TRUE(back);
    ASSERT_TRUE(back->parked);
    EXPECT_EQ(static_cast<Draw&>(*back->parked).name, "fetched A");
    EXPECT_TRUE(back->ticket.current());
    back.reset();
    EXPECT_EQ(drain(draws, 1), std::vector<std::string>{"C"});
}

TEST(KeyDraws, ADrawThatFailedLeavesTheKeyToTheNextRequest) {
    KeyDraws draws;
    draws.request("A", 1);
    {
        auto a = draws.next(1);
        draws.request("A", 2);
    }  // the ticket ends without a send: its draw failed, and the key is in line again
    EXPECT_EQ(drain(draws, 2), std::vector<std::string>{"A"});
}

// Requests from many threads while the drawer draws on its own thread: never two drawers at
// once, every key's last draw read its newest version, and the table ends empty.
TEST(KeyDraws, RequestsFromManyThreadsKeepOneDrawerAndEndOnTheNewestData) {
    KeyDraws draws;
    std::atomic<std::uint64_t> version{0};
    std::atomic<int> busy{0};
    std::atomic<bool> overlapped{false};
    std::mutex drawn_mutex;
    std::map<std::string, std::uint64_t> last_drawn;  // drawn_mutex
    std::vector<std::thread> drawer_threads;
    std::mutex threads_mutex;

    auto run_drawer = [&] {
        for (;;) {
            const std::uint64_t read = version.load();
            auto job = draws.next(read);
            if (!job) break;
            if (++busy > 1) overlapped = true;
            job->ticket.send_if_current([&] {
                std::lock_guard lock(drawn_mutex);
                last_drawn[job->ticket.context()] = read;
            });
            --busy;  // before the job ends and the next is taken
        }
    };
    auto ask = [&](const std::string& key) {
        if (!draws.request(key, version.load())) return;
        std::lock_guard lock(threads_mutex);
        drawer_threads.emplace_back(run_drawer);
    };

    std::vector<std::thread> askers;
    for (int t = 0; t < 4; ++t) {
        askers.emplace_back([&, t] {
            for (int i = 0; i < 2000; ++i) {
                ++version;
                ask("key" + std::to_string((t + i) % 4));
            }
        });
    }
    for (auto& thread : askers) thread.join();
    const std::uint64_t newest = version.load();
    for (int key = 0; key < 4; ++key) ask("key" + std::to_string(key));
    for (;;) {
        std::vector<std::thread> ending;
        {
            std::lock_guard lock(threads_mutex);
            ending.swap(drawer_threads);
        }
        if (ending.empty()) break;
        for (auto& thread : ending) thread.join();
    }
    EXPECT_FALSE(overlapped) << "two drawers at once";
    EXPECT_EQ(draws.keys(), 4u);
    for (int key = 0; key < 4; ++key) {
        EXPECT_EQ(last_drawn["key" + std::to_string(key)], newest) << key;
    }
}

}  // namespace
