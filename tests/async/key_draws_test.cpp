#include "async/key_draws.hpp"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace {

using plugin::async::KeyDraws;

TEST(KeyDraws, OnlyTheNewestDrawOfAKeySends) {
    KeyDraws draws;
    std::vector<std::string> sent;
    auto send = [&sent](const char* what) { return [&sent, what] { sent.push_back(what); }; };
    {
        auto older = draws.begin("A");
        auto other_key = draws.begin("B");
        auto newer = draws.begin("A");
        EXPECT_FALSE(older.send_if_newest(send("older A")));
        EXPECT_TRUE(other_key.send_if_newest(send("B")));
        auto moved = std::move(newer);
        EXPECT_FALSE(
            newer.send_if_newest(send("moved-from A")));  // NOLINT(bugprone-use-after-move)
        EXPECT_TRUE(moved.send_if_newest(send("newer A")));
        EXPECT_EQ(draws.keys_drawing(), 2u);
    }
    EXPECT_EQ(sent, (std::vector<std::string>{"B", "newer A"}));
    // Keys leave the table with their last draw; a key drawn again starts afresh.
    EXPECT_EQ(draws.keys_drawing(), 0u);
    auto again = draws.begin("A");
    EXPECT_TRUE(again.send_if_newest([] {}));
}

TEST(KeyDraws, DrawsOnManyThreadsLeaveAnEmptyTable) {
    KeyDraws draws;
    std::vector<std::thread> threads;
    int sends = 0;  // changed only inside send_if_newest, under the table's mutex
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&draws, &sends, t] {
            const std::string keys[] = {"shared", "own-" + std::to_string(t)};
            for (int i = 0; i < 2000; ++i) {
                auto ticket = draws.begin(keys[i % 2]);
                ticket.send_if_newest([&sends] { ++sends; });
            }
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(draws.keys_drawing(), 0u);
    EXPECT_GE(sends, 4 * 1000) << "a key drawn by one thread alone always sends";
}

}  // namespace
