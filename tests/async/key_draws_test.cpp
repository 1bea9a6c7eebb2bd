#include "async/key_draws.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using plugin::async::KeyDraws;

TEST(KeyDraws, AKeyAskedForWhileDrawnIsDrawnOnceMoreAndTheOldDrawSendsNothing) {
    KeyDraws draws;
    auto a = draws.request("A");
    ASSERT_TRUE(a) << "no draw of A in progress: its drawer starts";
    auto b = draws.request("B");
    ASSERT_TRUE(b) << "keys are drawn side by side";
    EXPECT_TRUE(a->current());
    EXPECT_FALSE(draws.request("A"));
    EXPECT_FALSE(draws.request("A"));
    EXPECT_FALSE(a->current());

    std::vector<std::string> sent;
    EXPECT_FALSE(a->send_if_current([&] { sent.push_back("old A"); }));
    EXPECT_TRUE(b->send_if_current([&] { sent.push_back("B"); }));
    EXPECT_FALSE(draws.again(*b)) << "B was not asked for again: its drawer ends";
    auto again = draws.again(*a);
    ASSERT_TRUE(again) << "one more draw of A, however often it was asked for";
    EXPECT_TRUE(again->send_if_current([&] { sent.push_back("new A"); }));
    EXPECT_FALSE(draws.again(*again));
    EXPECT_EQ(sent, (std::vector<std::string>{"B", "new A"}));
    EXPECT_EQ(draws.keys(), 0u);
    EXPECT_TRUE(draws.request("A")) << "a new drawer";
}

TEST(KeyDraws, AForgottenKeysDrawSendsNothingAndNoneFollows) {
    KeyDraws draws;
    auto a = draws.request("A");
    ASSERT_TRUE(a);
    draws.request("A");
    draws.forget("A");
    draws.forget("unknown");
    EXPECT_FALSE(a->current());
    EXPECT_FALSE(draws.again(*a));
    EXPECT_EQ(draws.keys(), 0u);
}

TEST(KeyDraws, ADrawerThatFailedLeavesTheKeyToTheNextRequest) {
    KeyDraws draws;
    {
        auto a = draws.request("A");
        draws.request("A");
    }  // the drawer's ticket goes without again(): its draw failed
    EXPECT_EQ(draws.keys(), 0u);
    EXPECT_TRUE(draws.request("A"));
}

// Requests from many threads while drawers draw: one drawer per key at a time, and the table
// ends empty.
TEST(KeyDraws, RequestsFromManyThreadsKeepOneDrawerPerKey) {
    KeyDraws draws;
    std::atomic<int> drawing[4] = {};
    std::atomic<bool> overlapped{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 2000; ++i) {
                const int key = (t + i) % 4;
                auto ticket = draws.request("key" + std::to_string(key));
                if (!ticket) continue;
                if (++drawing[key] > 1) overlapped = true;
                std::optional<KeyDraws::Ticket> current(std::move(*ticket));
                while (current) {
                    current->send_if_current([] {});
                    --drawing[key];  // before the drawer may end
                    auto next = draws.again(*current);
                    current.reset();
                    if (!next) break;
                    if (++drawing[key] > 1) overlapped = true;
                    current.emplace(std::move(*next));
                }
            }
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_FALSE(overlapped) << "two drawers of one key at once";
    EXPECT_EQ(draws.keys(), 0u);
}

}  // namespace
