/*
 * Follows messages both ways between web app clients and the plugin, with a fake host at the other
 * end. What a client sends shows up as a global or per-key settings write at the host, and a key
 * press at the host shows up as a request frame at the clients. A client's URL path is its id: the
 * stored tokens are looked up by it, and an id without a token is listed under missing. Host and
 * client connections have no common order, so tests call sync or repeat a probe before they rely
 * on both.
 */
#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>
#include <set>

#include "e2e/companion_fixture.hpp"

namespace plugin::test {
namespace {

namespace json = boost::json;
constexpr std::string_view pull_item = "com.vorn.streamdeck.pull-item";
constexpr std::string_view refresh = "com.vorn.streamdeck.refresh";

// Collects an array of strings into a set, so that a comparison does not depend on the order of
// the ids. An element that is not a string throws.
std::set<std::string> texts(const json::value& array) {
    std::set<std::string> out;
    for (const auto& v : array.as_array()) out.emplace(v.as_string());
    return out;
}

using CompanionLink = CompanionTest;

TEST_F(CompanionLink, UpdatesReachTheHostWithTheWholeDocument) {
    start(json::object{{"tokens", {{"web", "T"}}}, {"grayscale", false}});
    auto web = connect("/web");

    // Here data comes before action, in the next message after it; the plugin must accept both
    // orders.
    web->send(R"({"data":{"vault":{"vault":10},"farmingMode":true,"equippedItems":["1","2"]},)"
              R"("action":"vorn:update"})");
    // The stored tokens and grayscale must come back with the new members, or the write would lose
    // them. There is no missing member because the id web has a token. Comparing json::object
    // values ignores member order.
    EXPECT_EQ(next_global_write(), (json::object{{"tokens", {{"web", "T"}}},
                                                 {"grayscale", false},
                                                 {"vault", {{"vault", 10}}},
                                                 {"farmingMode", true},
                                                 {"equippedItems", {"1", "2"}}}));

    // A later update names fewer members: the others keep their values.
    web->send(R"({"action":"vorn:update","data":{"maxPower":{"total":1800}}})");
    EXPECT_EQ(next_global_write(), (json::object{{"tokens", {{"web", "T"}}},
                                                 {"grayscale", false},
                                                 {"vault", {{"vault", 10}}},
                                                 {"farmingMode", true},
                                                 {"equippedItems", {"1", "2"}},
                                                 {"maxPower", {{"total", 1800}}}}));
}

TEST_F(CompanionLink, ItemUpdatesWriteTheKeysSettings) {
    start(json::object{{"tokens", {{"web", "T"}}}});
    // The unrelated member is there to be dropped: the writes expected below hold the eight
    // members of an item key and nothing else.
    host.send(host_event::will_appear(pull_item, "KEY1",
                                      json::object{{"item", "42"},
                                                   {"label", "Hat"},
                                                   {"icon", "/i.png"},
                                                   {"inventory", false},
                                                   {"unrelated", 1}}));
    auto web = connect("/web");

    // The key's willAppear and the web app's messages travel on different connections: repeat
    // a probe until the plugin has cached the key's settings.
    const auto probe = R"({"action":"vorn:item-update","data":{"context":"KEY1",)"
                       R"("equipped":true,"element":"/probe.png"}})";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    for (;;) {
        ASSERT_LT(std::chrono::steady_clock::now(), deadline);
        web->send(probe);
        // A probe that arrives before the key is known causes no write, so each one gets 200 ms
        // before the next is sent.
        if (host.wait_for_event("setSettings", "KEY1", std::chrono::milliseconds(200))) break;
    }
    // Writes caused by leftover probes may still arrive after the loop, so those with the probe's
    // element are passed over. The frame right after the real write must be a getSettings for the
    // same key. A missing frame gives an empty string, which fails the caller's comparison instead
    // of reading an empty optional.
    auto real_write = [&] {
        auto frame = host.wait_for([](const json::value& v) {
            const auto& o = v.as_object();
            return o.at("event") == "setSettings" &&
                   o.at("payload").as_object().at("element") != "/probe.png";
        });
        EXPECT_TRUE(frame);
        auto next = host.next_frame();
        EXPECT_EQ(next.value_or(""), R"({"event":"getSettings","context":"KEY1"})");
        return frame ? json::serialize(frame->at("payload")) : std::string();
    };

    web->send(R"({"action":"vorn:item-update","data":{"context":"KEY1","equipped":false,)"
              R"("element":"/void.png"}})");
    // Item, label and icon come from the settings cached at willAppear, the element from the
    // message, and members that neither gave are written as null.
    EXPECT_EQ(real_write(),
              R"({"item":"42","label":"Hat","subtitle":null,"icon":"/i.png","overlay":null,)"
              R"("element":"/void.png","inventory":false,"isExotic":null})");

    // Without an element in the message the stored one becomes null; /void.png is not carried
    // over, unlike the members of a global update.
    web->send(R"({"action":"vorn:item-update","data":{"context":"KEY1","equipped":true}})");
    EXPECT_EQ(real_write(),
              R"({"item":"42","label":"Hat","subtitle":null,"icon":"/i.png","overlay":null,)"
              R"("element":null,"inventory":false,"isExotic":null})");

    // A key the plugin knows nothing of is skipped, and the connection goes on.
    web->send(R"({"action":"vorn:item-update","data":{"context":"NOKEY","equipped":true}})");
    expect_still_serving(*web);
}

TEST_F(CompanionLink, PicksLandInTheSettingsOfTheKeyThatAskedWithEveryMemberInOrder) {
    start(json::object{{"tokens", {{"web", "T"}}}});
    auto web = connect("/web");
    sync({web.get()});

    // The key records itself as waiting before it asks the web app for a pick.
    host.send(host_event::send_to_plugin(pull_item, "P1", json::object{{"action", "select"}}));
    // Reading the request first also guarantees that the key is recorded as waiting before the
    // pick is sent.
    EXPECT_EQ(web->next_frame(), R"({"token": "T", "action": "selection", "selection":"item"})");
    // Two picks follow a single request: the key goes on receiving them after the first.
    for (const char* item : {"1", "2"}) {
        web->send(std::string(R"({"action":"vorn:selection","data":{"selection":{"isExotic":)"
                              R"(false,"inventory":false,"subtitle":"S","label":"L","item":")") +
                  item + R"("},"selectionType":"item"}})");
        // The text is compared because the order matters here. The pick lists its members from
        // isExotic to item, yet they are written from item to isExotic, with null for the three it
        // lacks.
        EXPECT_EQ(json::serialize(next_settings_write("P1")),
                  std::string(R"({"item":")") + item +
                      R"(","label":"L","subtitle":"S","icon":null,"element":null,)"
                      R"("overlay":null,"inventory":false,"isExotic":false})");
    }

    host.send(host_event::send_to_plugin("com.vorn.streamdeck.loadout", "L1",
                                         json::object{{"action", "select"}}));
    EXPECT_EQ(web->next_frame(), R"({"token": "T", "action": "selection", "selection":"loadout"})");
    web->send(R"({"action":"vorn:selection","data":{"selectionType":"loadout","selection":)"
              R"({"character":"C1","icon":"/l.png","label":"Raid","loadout":"LD1"}}})");
    // A loadout key has five members of its own, again in a fixed order whatever the order of the
    // pick.
    EXPECT_EQ(json::serialize(next_settings_write("L1")),
              R"({"loadout":"LD1","label":"Raid","subtitle":null,"icon":"/l.png",)"
              R"("character":"C1"})");
}

TEST_F(CompanionLink, ClientsConnectingBeforeTheStoredSettingsArriveKeepTheirPairing) {
    start(std::nullopt);  // the host has not answered getGlobalSettings yet
    auto paired = connect("/paired");
    auto fresh = connect("/fresh");

    load_global_settings(json::object{{"tokens", {{"paired", "T"}}}, {"vault", {{"vault", 5}}}});
    // The write must build on the stored settings: the paired id keeps its token, the vault stays,
    // and only fresh is listed as missing. Written from an empty document, it would wipe the
    // pairing.
    EXPECT_EQ(next_global_write(), (json::object{{"tokens", {{"paired", "T"}}},
                                                 {"vault", {{"vault", 5}}},
                                                 {"missing", {"fresh"}}}));

    sync({paired.get(), fresh.get()});
    press(refresh, "R1");
    EXPECT_EQ(paired->next_frame(), R"({"token": "T", "action": "refresh"})");
    EXPECT_EQ(fresh->next_frame(), R"({"action": "refresh"})");
}

// A press with no client connected is not reported as done and is not kept for a client that
// connects later.
TEST_F(CompanionLink, PressesWithNoClientConnectedAlertAndSendNothing) {
    start();
    key_down("com.vorn.streamdeck.search", "S1", json::object{{"search", "before"}});
    // Waiting for the alert makes sure the press was fully handled before any client exists.
    ASSERT_TRUE(host.wait_for_event("showAlert", "S1"));

    auto web = connect("/web");
    // sync returns the requests that came ahead of its own, so an empty list shows that the
    // earlier search was not delivered late.
    EXPECT_EQ(sync({web.get()}), std::vector<std::string>{});
    key_down("com.vorn.streamdeck.search", "S1", json::object{{"search", "after"}});
    EXPECT_EQ(web->next_frame(),
              R"({"action": "search", "search":"after","page":null,"pullItems":null})");
}

// The id is the path without its leading slash and query, and percent escapes are not decoded:
// /a%20b?x=1 gives a%20b.
TEST_F(CompanionLink, TheClientIdIsTheRawPath) {
    start();
    auto encoded = connect("/a%20b?x=1");
    EXPECT_EQ(texts(next_global_write().at("missing")), (std::set<std::string>{"a%20b"}));
    auto root = connect("/");
    // A bare slash counts as an id too, and the id listed before it stays in the list.
    EXPECT_EQ(texts(next_global_write().at("missing")), (std::set<std::string>{"", "a%20b"}));
}

// Connections are registered one by one, not by id. Were they keyed by id, the second would
// replace the first, or closing one would cut off both.
TEST_F(CompanionLink, TwoConnectionsUnderOneIdEachGetEveryRequest) {
    start(json::object{{"tokens", {{"dup", "T"}}}});
    auto first = connect("/dup");
    auto second = connect("/dup");
    sync({first.get(), second.get()});
    press(refresh, "R1");
    EXPECT_EQ(first->next_frame(), R"({"token": "T", "action": "refresh"})");
    EXPECT_EQ(second->next_frame(), R"({"token": "T", "action": "refresh"})");

    // The end of one connection leaves the other registered.
    first->close();
    // Only the open connection is synced; its reply shows it is still registered before the next
    // press.
    sync({second.get()});
    press(refresh, "R1");
    EXPECT_EQ(second->next_frame(), R"({"token": "T", "action": "refresh"})");
}

}  // namespace
}  // namespace plugin::test
