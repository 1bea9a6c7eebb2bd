/*
 * Fake web-app clients send selections, updates and confirms to a running server, and the tests
 * check the host commands that come out and the shared state left behind. Each test first loads
 * global settings holding a token, then connects and sends. The command queue is the main point of
 * synchronisation: once a message's command has been taken, its effect on the state can be read.
 * Commands are consumed as they are read, so the order of the checks matters.
 */
#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>
#include <set>

#include "host/dispatch_link.hpp"
#include "server/server_fixture.hpp"

namespace plugin::test {
namespace {

namespace asio = boost::asio;
namespace json = boost::json;

using ServerHandling = ServerTest;

// The text lives in one static string, so the pointer holds only until the next call, and calls
// must not overlap. The item is pasted in unescaped and must need no JSON escaping. The "extra"
// member is there to show that unknown members are not stored.
const char* item_pick(const char* item) {
    static std::string text;
    text =
        std::string(R"({"action":"vorn:selection","data":{"selectionType":"item","selection":)") +
        R"({"subtitle":"S","label":"L","item":")" + item +
        R"(","inventory":true,"icon":"/i.png","isExotic":null,"extra":1}}})";
    return text.c_str();
}

TEST_F(ServerHandling, PicksLandInTheSettingsOfTheKeyWaitingForThem) {
    load_global_settings({{"tokens", {{"web", "T"}}}});
    // run waits for the coroutine, so the entry is in place and the lock released before the
    // client connects.
    run([this]() -> asio::awaitable<void> {
        auto pending = co_await state_.pending_selections.lock();
        (*pending)["item"] = "KEY1";
    });
    auto web = connect("/web");

    // No key waits for a loadout: skipped; the item pick after it is handled.
    web->send(R"({"action":"vorn:selection","data":{"selectionType":"loadout","selection":)"
              R"({"loadout":"l1","label":"Raid"}}})");
    web->send(item_pick("7"));
    // next_command skips nothing, so a command queued by the connection or by the loadout pick
    // would fail here.
    EXPECT_EQ(next_command(),
              R"({"event":"setSettings","context":"KEY1","payload":{"item":"7","label":"L",)"
              R"("subtitle":"S","icon":"/i.png","element":null,"overlay":null,"inventory":true,)"
              R"("isExotic":null}})");
    EXPECT_EQ(next_command(), R"({"event":"getSettings","context":"KEY1"})");
    // The entry stays: the next pick of that kind goes to the same key.
    web->send(item_pick("8"));
    EXPECT_NE(command_containing(R"("context":"KEY1")")->find(R"("item":"8")"), std::string::npos);

    run([this]() -> asio::awaitable<void> {
        auto pending = co_await state_.pending_selections.lock();
        (*pending)["loadout"] = "KEY2";
    });
    web->send(R"({"action":"vorn:selection","data":{"selectionType":"loadout","selection":)"
              R"({"character":"c1","loadout":"l1","label":"Raid","icon":null}}})");
    // The getSettings of the second item pick is still queued and gets skipped here. A loadout
    // write carries "character" and has none of the item-only members.
    EXPECT_EQ(command_containing("KEY2"),
              R"({"event":"setSettings","context":"KEY2","payload":{"loadout":"l1",)"
              R"("label":"Raid","subtitle":null,"icon":null,"character":"c1"}})");
}

TEST_F(ServerHandling, EquippedItemsFollowUpdatesAndItemUpdates) {
    load_global_settings({{"tokens", {{"web", "T"}}}});
    host::DispatchLink(link_).settings().store(
        "KEY1", json::parse(R"({"item":"2","label":"Hat","element":"/old"})"));
    auto web = connect("/web");
    // Copies the set while the lock is held, so the comparison works on a snapshot.
    auto equipped = [this] {
        return run([this]() -> asio::awaitable<std::set<std::string>> {
            co_return *co_await state_.equipped_items.lock();
        });
    };
    // Each message's effect on the table comes before the host command it queues.
    auto handled = [this](std::string_view event) {
        // A failed ASSERT leaves only this lambda; the test itself goes on.
        ASSERT_TRUE(command_containing(event)) << "not handled";
    };

    web->send(R"({"action":"vorn:update","data":{"equippedItems":["1","2"]}})");
    handled("setGlobalSettings");
    EXPECT_EQ(equipped(), (std::set<std::string>{"1", "2"}));

    web->send(R"({"action":"vorn:update","data":{"vault":{}}})");
    handled("setGlobalSettings");
    // An update without equippedItems leaves the table alone, and so does a list with a non-string
    // in it: "3" is not taken over from ["3",4]. Both still write the global settings.
    web->send(R"({"action":"vorn:update","data":{"equippedItems":["3",4]}})");
    handled("setGlobalSettings");
    EXPECT_EQ(equipped(), (std::set<std::string>{"1", "2"}));

    // The item comes from the key's stored settings, here "2", which leaves the table. The message
    // has no element, so the stored "/old" becomes null.
    web->send(R"({"action":"vorn:item-update","data":{"context":"KEY1","equipped":false}})");
    EXPECT_EQ(command_containing("setSettings"),
              R"({"event":"setSettings","context":"KEY1","payload":{"item":"2","label":"Hat",)"
              R"("subtitle":null,"icon":null,"overlay":null,"element":null,"inventory":null,)"
              R"("isExotic":null}})");
    EXPECT_EQ(next_command(), R"({"event":"getSettings","context":"KEY1"})");
    EXPECT_EQ(equipped(), (std::set<std::string>{"1"}));
    EXPECT_FALSE(run([this] { return shared::is_equipped(state_.equipped_items, "2"); }));

    web->send(R"({"action":"vorn:item-update","data":{"context":"KEY1","equipped":true}})");
    // getSettings is the second command of the pair, so waiting for it also removes the
    // setSettings and leaves the queue empty for the check below.
    handled("getSettings");
    EXPECT_EQ(equipped(), (std::set<std::string>{"1", "2"}));

    // Keys without a stored item change nothing.
    host::DispatchLink(link_).settings().store("KEY2", json::parse(R"({"label":"no item"})"));
    host::DispatchLink(link_).settings().store("KEY3", json::parse(R"({"item":5})"));
    web->send(R"({"action":"vorn:item-update","data":{"context":"KEY2","equipped":true}})");
    web->send(R"({"action":"vorn:item-update","data":{"context":"KEY3","equipped":false}})");
    web->send(R"({"action":"vorn:item-update","data":{"context":"NONE","equipped":false}})");
    web->send(R"({"action":"vorn:update","data":{"equippedItems":[]}})");
    // The update sent last serves as a marker: its command must be the first one queued after
    // three skipped item updates. Its empty list, unlike an absent one, clears the table.
    EXPECT_NE(next_command().value_or("").find("setGlobalSettings"), std::string::npos)
        << "a skipped item update queued a command";
    EXPECT_EQ(equipped(), (std::set<std::string>{}));
}

TEST_F(ServerHandling, ConfirmsAtTheSameMomentKeepEveryToken) {
    load_global_settings({{"tokens", {{"old", "TO"}}}});
    constexpr int n = 16;
    std::vector<std::unique_ptr<FakeWebApp>> clients;
    std::vector<FakeWebApp*> raw;
    for (int i = 0; i < n; ++i) {
        clients.push_back(connect("/c" + std::to_string(i)));
        raw.push_back(clients.back().get());
    }
    // All 16 clients are registered before the first confirm goes out, so the confirms arrive
    // close together and compete for the same tokens object.
    sync(raw);
    for (int i = 0; i < n; ++i) {
        clients[i]->send(R"({"action":"authorization:confirm","data":{"token":"T)" +
                         std::to_string(i) + R"("}})");
    }
    json::object expected{{"old", "TO"}};
    for (int i = 0; i < n; ++i) expected["c" + std::to_string(i)] = "T" + std::to_string(i);
    // Writes made while a setGlobalSettings is unsent go out with it: wait for the document
    // that holds every confirm.
    for (;;) {
        auto command = next_command();
        ASSERT_TRUE(command) << "confirms missing";
        // Writes that still list unpaired ids are passed over, such as those queued while the
        // clients connected.
        if (command->find("\"missing\":[]") == std::string::npos) continue;
        // Object equality ignores member order, so the confirms may land in any order; 17 tokens
        // must be there, the old one included.
        if (json::parse(*command).at("payload").at("tokens") == expected) break;
    }

    // Every client carries its own token from now on.
    web_app_.send(R"({"action": "refresh"})");
    // sync has already taken the earlier frames, so the refresh must be the very next one, with
    // each client's token put in front.
    for (int i = 0; i < n; ++i) {
        EXPECT_EQ(clients[i]->next_frame(),
                  R"({"token": "T)" + std::to_string(i) + R"(", "action": "refresh"})");
    }
}

}  // namespace
}  // namespace plugin::test
