/*
 * Checks how web apps are paired with the plugin. A client is known by the path it connects on,
 * and its token is kept in the global settings under "tokens", while ids without one are published
 * under "missing". The tests watch both outputs: the settings written to the host, and the frames
 * each web app gets, which start with its token once it is paired. Writes and frames are taken in
 * order, so a test has to consume each one it causes before it expects the next.
 */
#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "e2e/companion_fixture.hpp"
#include "support/plugin_process.hpp"
#include "support/temp_dir.hpp"

namespace plugin::test {
namespace {

namespace json = boost::json;
constexpr std::string_view refresh = "com.vorn.streamdeck.refresh";

// Serialized rather than pasted together, so that a token with quotes or backslashes still makes a
// valid message.
std::string confirm(std::string_view token) {
    return json::serialize(
        json::object{{"action", "authorization:confirm"}, {"data", {{"token", token}}}});
}

using Pairing = CompanionTest;

TEST_F(Pairing, ANewClientIsPublishedThenPairsWithoutReconnecting) {
    start(json::object{{"tokens", {{"other", "O"}}}});
    auto web = connect("/new");
    // The id is the path without its slash: "/new" becomes "new". Tokens already stored are
    // written back with it.
    EXPECT_EQ(next_global_write(),
              (json::object{{"tokens", {{"other", "O"}}}, {"missing", {"new"}}}));

    web->send(confirm("T1"));
    // Confirming moves the id from "missing" to "tokens"; the emptied list is written as an empty
    // array, not left out.
    EXPECT_EQ(next_global_write(), (json::object{{"tokens", {{"other", "O"}, {"new", "T1"}}},
                                                 {"missing", json::array{}}}));
    press(refresh, "R1");
    // Frames are compared as text, so the order of the members and the spacing count as well.
    EXPECT_EQ(web->next_frame(), R"({"token": "T1", "action": "refresh"})");

    // Reconnected, it is paired from the stored token and not published again; its id stays
    // among the unpaired ones that the next newcomer publishes.
    web->close();
    auto again = connect("/new");
    auto newcomer = connect("/x");
    // This also shows that the reconnection wrote nothing: a write of its own would come first
    // here and lack "x".
    EXPECT_EQ(next_global_write().at("missing"), (json::array{"new", "x"}));
    sync({again.get(), newcomer.get()});
    press(refresh, "R1");
    EXPECT_EQ(again->next_frame(), R"({"token": "T1", "action": "refresh"})");
}

TEST_F(Pairing, ResetDropsEveryPairingButConnectedClientsKeepTheirTokens) {
    start(json::object{{"tokens", {{"a", "TA"}, {"b", "TB"}}}});
    auto a = connect("/a");
    auto b = connect("/b");
    auto c = connect("/c");
    EXPECT_EQ(next_global_write().at("missing"), (json::array{"c"}));
    sync({a.get(), b.get(), c.get()});

    a->send(R"({"action":"authorization:reset"})");
    // Only the client that asked is listed as missing, although "b" has lost its stored token and
    // "c" never had one.
    EXPECT_EQ(next_global_write(), (json::object{{"tokens", json::object{}}, {"missing", {"a"}}}));
    press(refresh, "R1");
    // The stored tokens are gone, but a connection goes on with the token it had: "a" and "b"
    // still get theirs, and "c" has none to get.
    EXPECT_EQ(a->next_frame(), R"({"token": "TA", "action": "refresh"})");
    EXPECT_EQ(b->next_frame(), R"({"token": "TB", "action": "refresh"})");
    EXPECT_EQ(c->next_frame(), R"({"action": "refresh"})");

    // Reconnected, the client is unpaired: published, as the newest, with every id that lacked
    // a token.
    a->close();
    auto again = connect("/a");
    // The reset's own write named only "a"; this one brings "c" back, ahead of "a", which is now
    // the newest. "b" is absent, as it has not reconnected since the reset.
    EXPECT_EQ(next_global_write().at("missing"), (json::array{"c", "a"}));
    sync({again.get()});
    press(refresh, "R1");
    EXPECT_EQ(again->next_frame(), R"({"action": "refresh"})");
}

TEST_F(Pairing, PropertyInspectorRelaysCodesAndResetsAll) {
    // The "vault" entry is there to show that a reset from the page leaves other settings alone.
    start(json::object{{"tokens", {{"p", "TP"}}}, {"vault", {{"vault", 1}}}});
    auto paired = connect("/p");
    auto unpaired = connect("/u");
    EXPECT_EQ(next_global_write().at("missing"), (json::array{"u"}));
    sync({paired.get(), unpaired.get()});

    host.send(host_event::send_to_plugin("shared", "PI1",
                                         json::object{{"authorization", "u"}, {"code", "12 34"}}));
    // Every connected client is sent the code, whichever id it is meant for, and each frame holds
    // the receiver's own token if it has one. The space in the code is kept.
    EXPECT_EQ(paired->next_frame(),
              R"({"token": "TP", "action": "authorization", "id":"u","code":"12 34"})");
    EXPECT_EQ(unpaired->next_frame(), R"({"action": "authorization", "id":"u","code":"12 34"})");

    // "resetAll" wins over a code given with it, and nothing goes to the web app.
    host.send(host_event::send_to_plugin(
        "shared", "PI1", json::object{{"resetAll", false}, {"authorization", "u"}, {"code", "1"}}));
    // The presence of "resetAll" decides, not its value: false resets as well. Unlike a client's
    // own reset, this one leaves "missing" empty.
    EXPECT_EQ(next_global_write(), (json::object{{"tokens", json::object{}},
                                                 {"missing", json::array{}},
                                                 {"vault", {{"vault", 1}}}}));
    // Incomplete input is ignored.
    host.send(host_event::send_to_plugin("shared", "PI1", json::object{{"authorization", "u"}}));
    // An id that is not a string, then a payload that is not an object.
    host.send(host_event::send_to_plugin("shared", "PI1",
                                         json::object{{"authorization", 7}, {"code", "1"}}));
    host.send(host_event::send_to_plugin("shared", "PI1", json::array{}));
    // An empty result covers the code sent along with "resetAll" too: neither client got a frame
    // from any of these messages.
    EXPECT_EQ(sync({paired.get(), unpaired.get()}), std::vector<std::string>{});
    EXPECT_TRUE(plugin->running());
}

// The settings pages send pairing and grey-mode input under their key's own action (and hosts
// deliver a page's messages under its key's action anyway); "shared", which older pages named,
// is still taken. Such a message is handled the same from any key. Neither tokens nor codes
// reach the plugin's log.
TEST_F(Pairing, InspectorMessagesFromAnyKeyPairResetAndSwitchGreyMode) {
    TempDir folder;
    // Set before start(), so that the plugin writes its logs under this folder, where they are
    // read at the end.
    working_dir = folder.path();
    const std::string token = "token-kept-secret-7f3a";
    start(json::object{{"tokens", {{"p", token}}}});
    auto paired = connect("/p");
    auto unpaired = connect("/u");
    EXPECT_EQ(next_global_write().at("missing"), (json::array{"u"}));
    sync({paired.get(), unpaired.get()});

    // "shared" and every action of the manifest under test.
    std::vector<std::string> actions{"shared"};
    {
        // The actions are read from the manifest, so a newly added key is tested without a change
        // here.
        std::ifstream in(PluginProcess::plugin_dir() / "manifest.json", std::ios::binary);
        const auto manifest = json::parse(std::string(std::istreambuf_iterator<char>(in), {}));
        for (const auto& action : manifest.at("Actions").as_array()) {
            actions.emplace_back(action.at("UUID").as_string());
        }
    }
    // Without this, a manifest with no actions would leave only "shared" to test, and the loop
    // would still pass.
    ASSERT_GT(actions.size(), 1u);
    bool grey = false;
    for (std::string_view action : actions) {
        SCOPED_TRACE(action);
        // A code of its own for each action: "com.vorn.streamdeck.loadout" gives "code-loadout".
        // "shared" has no dot, so rfind returns npos, adding 1 wraps to 0 and the whole name is
        // used. The common prefix is what the log is searched for later.
        const std::string code = "code-" + std::string(action.substr(action.rfind('.') + 1));
        host.send(host_event::send_to_plugin(action, "PI1",
                                             json::object{{"authorization", "u"}, {"code", code}}));
        EXPECT_EQ(paired->next_frame(), R"({"token": ")" + token +
                                            R"(", "action": "authorization", "id":"u","code":")" +
                                            code + R"("})");
        EXPECT_EQ(unpaired->next_frame(),
                  R"({"action": "authorization", "id":"u","code":")" + code + R"("})");

        // Written by the plugin into the whole document: the tokens stay.
        host.send(host_event::send_to_plugin(action, "PI1", json::object{{"grayscale", grey}}));
        const json::object written = next_global_write();
        EXPECT_EQ(written.at("grayscale"), grey);
        EXPECT_EQ(written.at("tokens"), (json::object{{"p", token}}));
        // Alternating makes every write differ from the last, so a stale value cannot pass for the
        // new one.
        grey = !grey;
    }

    // A key's own message is not taken for pairing because it holds a code.
    host.send(host_event::send_to_plugin(
        "com.vorn.streamdeck.pull-item", "PI1",
        json::object{{"action", "select"}, {"authorization", "u"}, {"code", "code-own"}}));
    // The message's "action" field makes it a selection; had it been taken for pairing, the next
    // frame would be an "authorization" one.
    auto selection = paired->next_frame();
    ASSERT_TRUE(selection);
    EXPECT_NE(selection->find(R"("action": "selection")"), std::string::npos) << *selection;

    host.send(host_event::send_to_plugin("com.vorn.streamdeck.loadout", "PI1",
                                         json::object{{"resetAll", true}}));
    const json::object reset = next_global_write();
    EXPECT_EQ(reset.at("tokens"), json::object{});
    EXPECT_EQ(reset.at("missing"), json::array{});

    // Closing the host ends the plugin, and waiting for its exit makes sure the log is complete
    // before it is read.
    host.close();
    EXPECT_EQ(plugin->wait_exit(), 0);
    std::string log;
    for (const auto& entry : std::filesystem::directory_iterator(folder / "logs")) {
        std::ifstream in(entry.path());
        log.append(std::istreambuf_iterator<char>(in), {});
    }
    // Proves that a log was written and read. On an empty string the two searches below would find
    // nothing and pass.
    EXPECT_NE(log.find(" done\n"), std::string::npos) << log;
    EXPECT_EQ(log.find(token), std::string::npos) << log;
    EXPECT_EQ(log.find("code-"), std::string::npos) << log;
}

TEST_F(Pairing, TokensAreEscapedWhenInserted) {
    start();
    auto web = connect("/web");
    // Takes the write that publishes "web" as missing, so that the next one is the confirmation's.
    next_global_write();
    // Put in unescaped, the quote would end the token early and the rest would become an "action"
    // member of its own, before the real one.
    const std::string token = R"(q"\, "action": "pullItem)";
    web->send(confirm(token));
    EXPECT_EQ(next_global_write().at("tokens"), (json::object{{"web", token}}));
    press(refresh, "R1");
    auto frame = web->next_frame();
    ASSERT_TRUE(frame);
    EXPECT_EQ(*frame, R"({"token": "q\"\\, \"action\": \"pullItem", "action": "refresh"})");
    // Parsed back, the frame has exactly two members and the token is unchanged, with the action
    // still "refresh".
    EXPECT_EQ(json::parse(*frame), (json::object{{"token", token}, {"action", "refresh"}}));
}

TEST_F(Pairing, TwoConfirmsAtOnceKeepBothTokens) {
    start(json::object{{"tokens", {{"old", "TO"}}}});
    std::vector<std::unique_ptr<FakeWebApp>> clients;
    std::vector<FakeWebApp*> raw;
    for (int i = 0; i < 6; ++i) {
        clients.push_back(connect("/c" + std::to_string(i)));
        // sync takes plain pointers; clients keeps the ownership and has to outlive their use.
        raw.push_back(clients.back().get());
    }
    // All six are connected before the first confirm, so that the confirms follow each other
    // closely.
    sync(raw);
    // No write is awaited in between. Each confirm has to build on the tokens of the one before,
    // even if that write has only just gone out.
    for (int i = 0; i < 6; ++i) clients[i]->send(confirm("T" + std::to_string(i)));

    json::object expected{{"old", "TO"}};
    for (int i = 0; i < 6; ++i) expected["c" + std::to_string(i)] = "T" + std::to_string(i);
    // Writes with only some of the tokens are passed over until one holds all seven. Objects
    // compare equal in any member order, so the order in which the confirms are handled does not
    // matter.
    auto complete = host.wait_for([&](const json::value& v) {
        const auto& o = v.as_object();
        return o.at("event") == "setGlobalSettings" &&
               o.at("payload").as_object().at("tokens") == expected;
    });
    EXPECT_TRUE(complete) << "an entry was lost";
}

}  // namespace
}  // namespace plugin::test
