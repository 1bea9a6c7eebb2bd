/*
 * Tests of the state the plugin's parts share: stored tokens read leniently, item settings
 * converted strictly, and two tables behind an awaitable lock. The first two tests compare JSON
 * text with what is read or written. The other two spawn coroutines on a local io_context and
 * drive it by hand, so a check can stand between two steps of a task.
 */
#include "shared/plugin_state.hpp"

#include <gtest/gtest.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>
#include <boost/json/value_to.hpp>

#include "shared/pairing_tokens.hpp"
#include "shared/pull_item_settings.hpp"

namespace {

namespace asio = boost::asio;
namespace json = boost::json;
using namespace plugin::shared;

TEST(PairingTokens, AreReadLenientlyEntryByEntry) {
    struct Case {
        const char* tokens;
        std::map<std::string, std::string> read;
    } cases[] = {
        {R"({})", {}},
        {R"(null)", {}},
        {R"(["a"])", {}},
        {R"("a")", {}},
        {R"({"a":"1","b":"2"})", {{"a", "1"}, {"b", "2"}}},
        // One odd entry hides none of the good tokens.
        {R"({"a":"1","b":2,"c":null,"d":{"token":"4"}})", {{"a", "1"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tokens);
        EXPECT_EQ(pairing_tokens(json::parse(c.tokens)), c.read);
    }
}

// Missing and null members both read as absent and are written as null, and an unknown member such
// as "other" is dropped. One member of the wrong type refuses the whole record.
TEST(PullItemSettingsRecord, FitsOnlyWithTheRightTypesAndWritesEightMembersInOrder) {
    struct Case {
        const char* settings;
        const char* written;  // null: does not fit
    } cases[] = {
        {"null", R"({"item":null,"label":null,"subtitle":null,"icon":null,"overlay":null,)"
                 R"("element":null,"inventory":null,"isExotic":null})"},
        {R"({"isExotic":true,"element":"/e","item":"9","other":[1],"inventory":null})",
         R"({"item":"9","label":null,"subtitle":null,"icon":null,"overlay":null,)"
         R"("element":"/e","inventory":null,"isExotic":true})"},
        {R"({"item":9})", nullptr},
        {R"({"inventory":"true"})", nullptr},
        {R"([])", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.settings);
        auto record = json::try_value_to<PullItemSettings>(json::parse(c.settings));
        // Fatal on a mismatch, so a record that exists below has a non-null `written` to be
        // compared with.
        ASSERT_EQ(record.has_value(), c.written != nullptr);
        if (record) {
            EXPECT_EQ(json::serialize(to_json(*record)), c.written);
        }
    }
}

TEST(EquippedItemsTable, IsEquippedWaitsForTheLockHolder) {
    asio::io_context io;
    EquippedItems table;
    // Kept outside the coroutine, so the lock outlives the task that took it and lasts until
    // reset().
    std::optional<EquippedItems::Access> held;
    asio::co_spawn(
        io, [&]() -> asio::awaitable<void> { held.emplace(co_await table.lock()); },
        [](std::exception_ptr e) {
            if (e) std::rethrow_exception(e);
        });
    io.run();
    ASSERT_TRUE(held);

    std::optional<bool> answer;
    asio::co_spawn(io, is_equipped(table, "7"), [&](std::exception_ptr, bool v) { answer = v; });
    // The first run() ended for lack of work and left the context stopped. Without restart(),
    // poll() would do nothing and the next check would pass without the lock being tried.
    io.restart();
    io.poll();
    EXPECT_FALSE(answer) << "answered while the table was locked";

    (*held)->insert("7");
    // "7" went in under the lock, so the waiting task finds it once the lock is free.
    held.reset();
    io.restart();
    io.run();
    EXPECT_EQ(answer, true);
}

TEST(UnpairedClientsTable, KeepsTheMostRecentIdsOldestFirst) {
    using Ids = std::deque<std::string>;
    struct Case {
        std::vector<std::string> added;
        Ids kept;
    } cases[] = {
        {{}, {}},
        {{"a", "b", "c"}, {"a", "b", "c"}},
        {{"a", "b", "c", "d"}, {"b", "c", "d"}},
        {{"a", "b", "a"}, {"b", "a"}},                 // present: moved to the newest end
        {{"a", "b", "c", "a", "d"}, {"c", "a", "d"}},  // so "b" is the oldest then
        {{"a", "a", "a"}, {"a"}},
    };
    for (const auto& c : cases) {
        RecentIds ids(3);
        for (const auto& id : c.added) ids.add(id);
        EXPECT_EQ(ids.ids(), c.kept) << ::testing::PrintToString(c.added);
    }

    // The process-wide table is bounded the same way.
    asio::io_context io;
    PluginState state;
    asio::co_spawn(
        io,
        [&]() -> asio::awaitable<void> {
            auto unpaired = co_await state.unpaired_clients.lock();
            // One id more than fits: c0 is pushed out and c1 becomes the oldest.
            for (std::size_t i = 0; i <= max_unpaired_clients; ++i) {
                unpaired->add("c" + std::to_string(i));
            }
            // EXPECT, since ASSERT contains a plain return, which a coroutine may not have.
            EXPECT_EQ(unpaired->ids().size(), max_unpaired_clients);
            EXPECT_EQ(unpaired->ids().front(), "c1");
        },
        [](std::exception_ptr e) {
            if (e) std::rethrow_exception(e);
        });
    io.run();
}

}  // namespace
