/*
 * Drives one Deck from three sides, the plugin, its property inspector and the pages, each played
 * by an Outbox. A test hands a frame to plugin_frame(), inspector_frame() or page_frame() and then
 * reads what the deck sent to each side; the answers are there as soon as the call returns,
 * without running the io_context. Reading empties an outbox, so a check covers what came since the
 * last read, and a bare frames() call drops what a step is not about. DeckRig has already
 * announced the plugin as PLUGIN1, so a test has only to register it. What must last is read back
 * from deck.json.
 */
#include "deck.hpp"

#include <gtest/gtest.h>

#include "deck_rig.hpp"

namespace vorn_deck {
namespace {

namespace json = boost::json;
using test::text;

// The three actions stand for three cases: one state with an inspector page, two states that the
// host must not flip by itself, and two states that it flips on each press.
constexpr const char* manifest_text = R"({
  "UUID": "com.vorn.streamdeck", "Version": "1.2.3.4", "CodePath": "plugin",
  "Actions": [
    {"UUID": "com.vorn.streamdeck.vault", "States": [{"Image": "v"}],
     "PropertyInspectorPath": "pi/vault.html"},
    {"UUID": "com.vorn.streamdeck.farming-mode", "States": [{"Image": "f0"}, {"Image": "f1"}],
     "DisableAutomaticStates": true},
    {"UUID": "com.example.toggle", "States": [{"Image": "t0"}, {"Image": "t1"}]}
  ]})";

// The order matters: the tests find the keys by index, 0 for the vault, 1 for farming-mode and 2
// for the toggle, both in the record and in the stored file. The places 0,2 and 1,0 and 1,1 are
// free.
constexpr const char* layout = R"({"rows": 2, "columns": 3, "keys": [
  {"row": 0, "column": 0, "action": "com.vorn.streamdeck.vault", "settings": {"item": "glimmer"}},
  {"row": 0, "column": 1, "action": "com.vorn.streamdeck.farming-mode"},
  {"row": 1, "column": 2, "action": "com.example.toggle"}]})";

// The host with a plugin, an inspector and a page whose frames the tests read.
class DeckTest : public test::DeckRig {
protected:
    // Contexts are made afresh with each deck, so they are read from the record and not written
    // out. They are copies, because tests go on using them after the key has been moved or
    // removed.
    DeckTest() : DeckRig(manifest_text, {{"xl", layout}}) {
        vault_ = device().keys[0].context;
        farming_ = device().keys[1].context;
        toggle_ = device().keys[2].context;
    }

    std::string vault_, farming_, toggle_;
};

// Registration sends the device and then one willAppear for each key in the order of the layout, 1
// + 3 = 4 frames. The device goes first, since the keys' frames name it.
TEST_F(DeckTest, ARegisteredPluginGetsTheDeviceAndEveryKeyWithItsSettings) {
    EXPECT_EQ(deck_.expected().plugin_uuid, "PLUGIN1");
    auto plugin = outbox();
    deck_.plugin_registered(plugin);
    const auto sent = frames(*plugin);
    ASSERT_EQ(sent.size(), 4u);
    EXPECT_EQ(sent[0].at("event"), "deviceDidConnect");
    EXPECT_EQ(text(sent[0].at("device")), device().id);
    EXPECT_EQ(sent[0].at("deviceInfo").at("size"), json::parse(R"({"columns":3,"rows":2})"));
    // Compared as text, which checks the order of the members too; parsed objects would be equal
    // in any order. The vault has one state, so its payload has no state member.
    EXPECT_EQ(json::serialize(sent[1]),
              R"({"action":"com.vorn.streamdeck.vault","event":"willAppear","context":")" + vault_ +
                  R"(","device":")" + device().id +
                  R"(","payload":{"settings":{"item":"glimmer"},"coordinates":{"column":0,)"
                  R"("row":0},"controller":"Keypad","isInMultiAction":false}})");
    // Two-state actions carry their state.
    EXPECT_EQ(text(sent[2].at("context")), farming_);
    EXPECT_EQ(sent[2].at("payload").at("state"), 0);
    EXPECT_EQ(sent[3].at("payload").at("coordinates"), json::parse(R"({"column":2,"row":1})"));

    // One plugin at a time: another registration is closed at once.
    auto second = outbox();
    deck_.plugin_registered(second);
    EXPECT_TRUE(second->closed());
    EXPECT_TRUE(frames(*second).empty());
}

// plugin_starting() closes the old outbox itself, before the new process registers. If the old
// connection still counted, the rule of one plugin at a time would turn the new one away.
TEST_F(DeckTest, TheNextPluginProcessReplacesTheConnectionOfTheOneBefore) {
    auto before = registered_plugin();
    deck_.plugin_starting("PLUGIN2");
    EXPECT_TRUE(before->closed());
    EXPECT_FALSE(deck_.plugin_connected());
    EXPECT_EQ(deck_.expected().plugin_uuid, "PLUGIN2");
    auto next = outbox();
    deck_.plugin_registered(next);
    EXPECT_FALSE(next->closed());
    // The new process knows nothing of the deck, so it gets the device and all three keys again.
    EXPECT_EQ(frames(*next).size(), 4u);
    // The end of the old connection, read late, changes nothing.
    deck_.plugin_closed(before);
    // plugin_closed() goes by the outbox it is given. The one from before is no longer the current
    // one, so the new connection stays.
    EXPECT_TRUE(deck_.plugin_connected());
}

// The plugin's writes go straight to deck.json and bring no frame back to it; it hears the
// settings only when it asks for them.
TEST_F(DeckTest, SettingsAreAnsweredAndStoredAsTheHostDoesWithoutEchoingThePluginsOwnWrites) {
    auto plugin = registered_plugin();
    from_plugin(R"({"event":"setSettings","context":")" + vault_ +
                R"(","payload":{"item":"shards","n":[1,{"x":null}]}})");
    // This has to be checked before the getSettings below, whose answer would look just like an
    // echo.
    EXPECT_TRUE(frames(*plugin).empty());
    from_plugin(R"({"event":"getSettings","context":")" + vault_ + R"("})");
    const auto answer = only(*plugin);
    EXPECT_EQ(answer.at("event"), "didReceiveSettings");
    EXPECT_EQ(answer.at("action"), "com.vorn.streamdeck.vault");
    EXPECT_EQ(answer.at("payload").at("settings"),
              json::parse(R"({"item":"shards","n":[1,{"x":null}]})"));
    EXPECT_EQ(stored_places().at(0).at("settings").at("item"), "shards");

    // Global settings: the context must be the plugin's uuid; the object is stored whole.
    from_plugin(R"({"event":"setGlobalSettings","context":"PLUGIN1","payload":{"a":1,"b":2}})");
    // Replaces the object, not its members: after {"a":1,"b":2} and {"b":3} only b is left. The
    // write after it comes under a key's context instead of the plugin's uuid and is dropped, so c
    // never shows up.
    from_plugin(R"({"event":"setGlobalSettings","context":"PLUGIN1","payload":{"b":3}})");
    from_plugin(R"({"event":"setGlobalSettings","context":")" + vault_ + R"(","payload":{"c":4}})");
    EXPECT_TRUE(frames(*plugin).empty());
    from_plugin(R"({"event":"getGlobalSettings","context":"OTHER"})");
    EXPECT_TRUE(frames(*plugin).empty());
    from_plugin(R"({"event":"getGlobalSettings","context":"PLUGIN1"})");
    EXPECT_EQ(json::serialize(only(*plugin)),
              R"({"event":"didReceiveGlobalSettings","payload":{"settings":{"b":3}}})");
    EXPECT_EQ(stored().at("globalSettings"), json::parse(R"({"b":3})"));

    // Commands for keys of no deck, and frames that are no commands, change nothing.
    for (const char* frame : {R"({"event":"setSettings","context":"NOKEY","payload":{}})",
                              R"({"event":"getSettings","context":"NOKEY"})", "[1]", "{",
                              R"({"event":"setSettings","context":"X"})"}) {
        // None of these may throw out of plugin_frame(): an unknown key, an array, a text that is
        // no JSON and a setSettings without a payload are all dropped.
        from_plugin(frame);
    }
    from_plugin(R"({"event":"getSettings","context":")" + vault_ + R"("})");
    // only() expects a single frame, so this also shows that none of the frames above was
    // answered.
    EXPECT_EQ(only(*plugin).at("payload").at("settings").at("item"), "shards");
}

// The inspector gets the language in the info it is opened with, so a change means closing it and
// opening it again for the same key.
TEST_F(DeckTest, TheHostsLanguageIsInTheInfoAndAChangeFromThePageOpensTheInspectorAgainInIt) {
    const auto language_of = [](const std::string& info) {
        return json::parse(info).at("application").at("language");
    };
    EXPECT_EQ(language_of(deck_.info_json()), "en");
    // The result says whether the language was taken.
    EXPECT_FALSE(deck_.set_language("pt"));
    EXPECT_TRUE(deck_.set_language("zh_TW"));
    EXPECT_EQ(language_of(deck_.info_json()), "zh_TW");

    auto plugin = registered_plugin();
    auto page = outbox();
    deck_.page_joined(page);
    // news() reads the whole outbox and drops frames of other types, so nothing from the joining
    // is left for later checks.
    const auto hello = news(*page, "hello");
    ASSERT_EQ(hello.size(), 1u);
    EXPECT_EQ(hello[0].at("language"), "zh_TW");
    EXPECT_EQ(hello[0].at("languages").as_array().size(), 8u);
    deck_.page_frame(page, R"({"type":"openInspector","context":")" + vault_ + R"("})");
    const auto first = news(*page, "inspector");
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(language_of(std::string(first[0].at("info").as_string())), "zh_TW");
    auto inspector = outbox();
    // The plugin hears of the inspector when it registers, not when the page asks for it: only()
    // would count a frame sent at the opening as a second one.
    deck_.inspector_registered(inspector);
    EXPECT_EQ(only(*plugin).at("event"), "propertyInspectorDidAppear");

    // A language the host does not speak changes nothing.
    deck_.page_frame(page, R"({"type":"language","language":"pt"})");
    EXPECT_TRUE(frames(*page).empty());
    EXPECT_FALSE(inspector->closed());

    deck_.page_frame(page, R"({"type":"language","language":"ja"})");
    EXPECT_EQ(language_of(deck_.info_json()), "ja");
    EXPECT_TRUE(inspector->closed());
    EXPECT_EQ(only(*plugin).at("event"), "propertyInspectorDidDisappear");
    const auto after = frames(*page);
    std::vector<std::string> types;
    for (const auto& frame : after) types.push_back(text(frame.at("type")));
    // inspectorClosed comes before inspector, so a page that follows the frames in order ends with
    // the new one open.
    EXPECT_EQ(types, (std::vector<std::string>{"log", "language", "inspectorClosed", "inspector"}));
    EXPECT_EQ(language_of(std::string(after.back().at("info").as_string())), "ja");
    EXPECT_EQ(text(after.back().at("context")), vault_);
    // Each opening makes a new uuid; the one handed out before does not belong to the inspector
    // opened now.
    EXPECT_NE(after.back().at("uuid"), first[0].at("uuid"));
}

// The inspector speaks under the uuid it was opened with, while the plugin knows the key by its
// context. The deck puts the context in place of the uuid on the way to the plugin, which never
// sees the uuid in the frames checked here.
TEST_F(DeckTest, TheInspectorIsConnectedAsTheHostConnectsItAndRelaysBothWays) {
    auto plugin = registered_plugin();
    auto page = outbox();
    deck_.page_joined(page);
    EXPECT_EQ(news(*page, "hello").size(), 1u);
    deck_.page_frame(page, R"({"type":"openInspector","context":")" + vault_ + R"("})");
    const auto opened = news(*page, "inspector");
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].at("path"), "pi/vault.html");
    EXPECT_EQ(opened[0].at("event"), "registerPropertyInspector");
    const std::string uuid(opened[0].at("uuid").as_string());
    EXPECT_EQ(deck_.expected().inspector_uuid, uuid);
    // actionInfo and info are JSON texts inside a JSON frame, so they have to be parsed once more.
    const auto action_info = json::parse(opened[0].at("actionInfo").as_string());
    EXPECT_EQ(action_info.at("action"), "com.vorn.streamdeck.vault");
    EXPECT_EQ(text(action_info.at("context")), vault_);
    EXPECT_EQ(action_info.at("payload").at("settings"), json::parse(R"({"item":"glimmer"})"));
    EXPECT_TRUE(json::parse(opened[0].at("info").as_string()).as_object().contains("devices"));

    auto inspector = outbox();
    deck_.inspector_registered(inspector);
    EXPECT_EQ(json::serialize(only(*plugin)),
              R"({"action":"com.vorn.streamdeck.vault","event":"propertyInspectorDidAppear",)"
              R"("context":")" +
                  vault_ + R"(","device":")" + device().id + R"("})");
    // The uuid is expected only between opening and registration; the inspector that registers
    // uses it up.
    EXPECT_FALSE(deck_.expected().inspector_uuid.has_value());

    const auto from_inspector = [&](const std::string& frame) {
        deck_.inspector_frame(inspector, frame);
    };
    from_inspector(R"({"event":"setSettings","context":")" + uuid +
                   R"(","payload":{"item":"dust"}})");
    // A write from one side is told to the other side only: the plugin gets didReceiveSettings,
    // and the inspector that wrote gets nothing.
    auto to_plugin = only(*plugin);
    EXPECT_EQ(to_plugin.at("event"), "didReceiveSettings");
    EXPECT_EQ(text(to_plugin.at("context")), vault_);
    EXPECT_EQ(to_plugin.at("payload").at("settings"), json::parse(R"({"item":"dust"})"));
    EXPECT_TRUE(frames(*inspector).empty());

    from_inspector(R"({"event":"getSettings","context":")" + uuid + R"("})");
    EXPECT_EQ(only(*inspector).at("payload").at("settings").at("item"), "dust");

    // Pairing input goes to the "shared" pseudo-action as the page names it.
    from_inspector(R"({"action":"shared","event":"sendToPlugin","context":")" + uuid +
                   R"(","payload":{"authorization":"c","code":"1"}})");
    EXPECT_EQ(json::serialize(only(*plugin)),
              R"({"action":"shared","event":"sendToPlugin","context":")" + vault_ +
                  R"(","payload":{"authorization":"c","code":"1"}})");
    // Without an action in the frame the deck puts in that of the inspected key; above, the action
    // named by the page was kept.
    from_inspector(R"({"event":"sendToPlugin","context":")" + uuid + R"(","payload":{"x":1}})");
    EXPECT_EQ(only(*plugin).at("action"), "com.vorn.streamdeck.vault");

    // The inspector writes global settings under its own uuid, as the plugin does under PLUGIN1;
    // each side must use its own id.
    from_inspector(R"({"event":"setGlobalSettings","context":")" + uuid +
                   R"(","payload":{"g":1}})");
    EXPECT_EQ(json::serialize(only(*plugin)),
              R"({"event":"didReceiveGlobalSettings","payload":{"settings":{"g":1}}})");
    from_inspector(R"({"event":"getGlobalSettings","context":")" + uuid + R"("})");
    EXPECT_EQ(only(*inspector).at("event"), "didReceiveGlobalSettings");

    // What the plugin writes for this key or sends it reaches the inspector while it is shown.
    from_plugin(R"({"event":"sendToPropertyInspector","context":")" + vault_ +
                R"(","payload":{"hello":true}})");
    EXPECT_EQ(json::serialize(only(*inspector)),
              R"({"event":"sendToPropertyInspector","action":"com.vorn.streamdeck.vault",)"
              R"("context":")" +
                  vault_ + R"(","payload":{"hello":true}})");
    from_plugin(R"({"event":"setSettings","context":")" + vault_ +
                R"(","payload":{"item":"vault"}})");
    EXPECT_EQ(only(*inspector).at("event"), "didReceiveSettings");
    from_plugin(R"({"event":"setGlobalSettings","context":"PLUGIN1","payload":{"h":2}})");
    EXPECT_EQ(only(*inspector).at("payload").at("settings"), json::parse(R"({"h":2})"));
    from_plugin(R"({"event":"sendToPropertyInspector","context":")" + toggle_ +
                R"(","payload":{}})");
    // The inspector was opened for the vault, so a message for the toggle key is dropped even
    // while an inspector is connected.
    EXPECT_TRUE(frames(*inspector).empty());

    deck_.page_frame(page, R"({"type":"closeInspector","context":")" + vault_ + R"("})");
    EXPECT_EQ(only(*plugin).at("event"), "propertyInspectorDidDisappear");
    EXPECT_TRUE(inspector->closed());
    from_plugin(R"({"event":"sendToPropertyInspector","context":")" + vault_ +
                R"(","payload":{}})");
    EXPECT_TRUE(frames(*inspector).empty());
    // The socket's end after the close sends nothing more.
    deck_.inspector_closed(inspector);
    // The disappearance was already reported when the page closed the inspector; a second report
    // would end the same showing twice.
    EXPECT_TRUE(frames(*plugin).empty());
}

// The deck remembers which keys are down. It drops a keyDown for a key already held and a keyUp
// for one that isn't, so these four presses make two frames.
TEST_F(DeckTest, PressesReachThePluginAndTwoStateKeysFlipUnlessTheManifestSaysNot) {
    auto plugin = registered_plugin();
    auto page = outbox();
    deck_.page_joined(page);
    const auto press = [&](const std::string& type, const std::string& context) {
        deck_.page_frame(page, R"({"type":")" + type + R"(","context":")" + context + R"("})");
    };
    press("keyDown", toggle_);
    press("keyDown", toggle_);  // held: no second press
    press("keyUp", toggle_);
    press("keyUp", toggle_);  // no press to end
    auto sent = frames(*plugin);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].at("event"), "keyDown");
    EXPECT_EQ(sent[1].at("event"), "keyUp");
    // The keyUp still carries the state from before the flip: the plugin is told 0, and 1 is what
    // is stored afterwards.
    EXPECT_EQ(sent[1].at("payload").at("state"), 0);
    EXPECT_EQ(stored_places().at(2).at("state"), 1);

    press("keyDown", farming_);
    press("keyUp", farming_);
    frames(*plugin);
    // This action has DisableAutomaticStates, so a full press leaves it at 0 and only the plugin's
    // setState changes it.
    EXPECT_EQ(stored_places().at(1).at("state"), 0);
    from_plugin(R"({"event":"setState","context":")" + farming_ + R"(","payload":{"state":1}})");
    // Two states are numbered 0 and 1, so 2 is out of range; the frame is dropped and the 1 set
    // before it stays.
    from_plugin(R"({"event":"setState","context":")" + farming_ + R"(","payload":{"state":2}})");
    EXPECT_EQ(stored_places().at(1).at("state"), 1);

    // A page that goes away lets go of the keys it holds.
    press("keyDown", vault_);
    // Reads away the keyDown, so that only() below sees nothing but the release.
    frames(*plugin);
    // The plugin would otherwise wait for a keyUp that no page is left to send.
    deck_.page_left(page);
    const auto released = only(*plugin);
    EXPECT_EQ(released.at("event"), "keyUp");
    EXPECT_EQ(text(released.at("context")), vault_);
}

// What the plugin draws is kept per state, as lists indexed by the state number. The toggle has
// two states, so its images and titles are lists of two.
TEST_F(DeckTest, ImagesTitlesAndMarksReachThePageAndWhatThePluginDrewGoesWithIt) {
    auto plugin = registered_plugin();
    auto page = outbox();
    deck_.page_joined(page);
    frames(*page);
    from_plugin(
        R"({"event":"setImage","context":")" + toggle_ +
        R"(","payload":{"title":null,"image":"data:image/png;base64,AA","target":null,"state":null}})");
    from_plugin(R"({"event":"setImage","context":")" + toggle_ +
                R"(","payload":{"image":"data:image/png;base64,BB","state":1}})");
    from_plugin(R"({"event":"setTitle","context":")" + toggle_ +
                R"(","payload":{"title":"Raid\nNight","image":null,"target":null,"state":null}})");
    from_plugin(R"({"event":"showAlert","context":")" + toggle_ + R"("})");
    // Two images and one title make three key frames. Whatever the alert sent is of another type
    // and is dropped by this read, which leaves only the ok mark for the next one.
    auto keys = news(*page, "key");
    ASSERT_EQ(keys.size(), 3u);
    EXPECT_EQ(keys.back().at("key").at("images"),
              json::parse(R"(["data:image/png;base64,AA","data:image/png;base64,BB"])"));
    // The title came with a null state and went to both entries. The second image named state 1
    // and changed that entry alone, so AA is still there for state 0.
    EXPECT_EQ(keys.back().at("key").at("titles"), json::parse(R"(["Raid\nNight","Raid\nNight"])"));

    from_plugin(R"({"event":"showOk","context":")" + vault_ + R"("})");
    const auto marks = news(*page, "mark");
    ASSERT_EQ(marks.size(), 1u);
    EXPECT_EQ(marks[0].at("kind"), "ok");
    EXPECT_EQ(text(marks[0].at("context")), vault_);

    deck_.plugin_closed(plugin);
    // Starts as false, so the test also fails if no frame for the toggle key arrives, and not only
    // if its images are still there.
    bool cleared = false;
    for (const auto& k : news(*page, "key")) {
        if (text(k.at("key").at("context")) == toggle_) {
            cleared = k.at("key").at("images") == json::parse("[null,null]");
        }
    }
    EXPECT_TRUE(cleared);
    EXPECT_FALSE(deck_.plugin_connected());
}

// The counterpart of the clearing that a lost plugin causes. stopping() has to come before
// plugin_closed(): without it the pages would get key frames with the drawings taken out.
TEST_F(DeckTest, WhenTheSimulatorStopsThePagesKeepWhatThePluginDrew) {
    auto plugin = registered_plugin();
    auto page = outbox();
    deck_.page_joined(page);
    from_plugin(R"({"event":"setImage","context":")" + vault_ +
                R"(","payload":{"image":"data:image/png;base64,AA"}})");
    frames(*page);
    deck_.stopping();
    deck_.plugin_closed(plugin);
    EXPECT_TRUE(news(*page, "key").empty());
    // Only the clearing is left out; the connection is still given up.
    EXPECT_FALSE(deck_.plugin_connected());
}

// Pages get the global settings with each token's value replaced by the word hidden, while the
// client names and the missing list stay readable. The settings reach a page in two ways, as news
// to one already joined and in the hello to one that joins later, and both must hide the values.
TEST_F(DeckTest, PagesSeeWhichClientsArePairedButNoToken) {
    registered_plugin();
    auto page = outbox();
    deck_.page_joined(page);
    from_plugin(R"({"event":"setGlobalSettings","context":"PLUGIN1","payload":)"
                R"({"tokens":{"desk":"s3cr3t-token"},"missing":["laptop"]}})");
    auto late = outbox();
    deck_.page_joined(late);
    const auto sent = news(*page, "global");
    ASSERT_EQ(sent.size(), 1u);
    const auto hello = news(*late, "hello");
    ASSERT_EQ(hello.size(), 1u);
    for (const json::value& settings : {sent[0].at("settings"), hello[0].at("globalSettings")}) {
        EXPECT_EQ(settings, json::parse(R"({"tokens":{"desk":"hidden"},"missing":["laptop"]})"));
    }
    // The host itself keeps the token, for the plugin.
    EXPECT_EQ(stored().at("globalSettings").at("tokens").at("desk"), "s3cr3t-token");
}

// Each change of place is told to the plugin as keys that disappear and appear, and the key keeps
// its context throughout.
TEST_F(DeckTest, KeysPlacedMovedAndRemovedAppearAndDisappearForThePlugin) {
    auto plugin = registered_plugin();
    auto page = outbox();
    deck_.page_joined(page);
    deck_.page_frame(page,
                     R"({"type":"place","action":"com.vorn.streamdeck.vault","row":1,"column":0})");
    deck_.page_frame(page,
                     R"({"type":"place","action":"com.vorn.streamdeck.vault","row":0,"column":0})");
    deck_.page_frame(page, R"({"type":"place","action":"no.such.action","row":1,"column":1})");
    // only() shows that one of the three placings took effect: 0,0 is taken by the vault, and the
    // manifest has no action named no.such.action.
    auto placed = only(*plugin);
    EXPECT_EQ(placed.at("event"), "willAppear");
    EXPECT_EQ(placed.at("payload").at("coordinates"), json::parse(R"({"column":0,"row":1})"));
    const std::string context(placed.at("context").as_string());
    EXPECT_EQ(device().keys.size(), 4u);

    // Onto another key: the two swap.
    deck_.page_frame(page, R"({"type":"move","context":")" + context + R"(","row":0,"column":0})");
    auto moved = frames(*plugin);
    // Both keys disappear before either appears again, so by these frames the plugin never has two
    // keys in one place. The new key goes from 1,0 to 0,0 and the vault from 0,0 to 1,0.
    ASSERT_EQ(moved.size(), 4u);
    EXPECT_EQ(moved[0].at("event"), "willDisappear");
    EXPECT_EQ(moved[1].at("event"), "willDisappear");
    EXPECT_EQ(text(moved[2].at("context")), context);
    EXPECT_EQ(moved[2].at("payload").at("coordinates"), json::parse(R"({"column":0,"row":0})"));
    EXPECT_EQ(text(moved[3].at("context")), vault_);
    EXPECT_EQ(moved[3].at("payload").at("coordinates"), json::parse(R"({"column":0,"row":1})"));
    // The settings go along with the move.
    EXPECT_EQ(moved[3].at("payload").at("settings").at("item"), "glimmer");

    deck_.page_frame(page, R"({"type":"remove","context":")" + context + R"("})");
    EXPECT_EQ(only(*plugin).at("event"), "willDisappear");
    // Three keys from the layout, one placed and one removed, leaves three in the file as well.
    EXPECT_EQ(stored_places().size(), 3u);
}

// A page's command on the deck with three keys (vault at 0,0 holding settings), and what the
// plugin and the page hear of it.
struct EditStep {
    std::string command;                   // its "type" and members; CONTEXT names the vault key
    std::vector<std::string> plugin_sees;  // events with their context: "willAppear VAULT"
    std::vector<std::string> page_hears;   // news types, with the context where it has one
};

// A removed or replaced key is kept and can come back under its old context. The steps run in
// order on one deck, and each starts from what the one before left, so they can't be reordered or
// run alone.
TEST_F(DeckTest, RemovedAndReplacedKeysCanBePutBackWithTheirSettings) {
    auto plugin = registered_plugin();
    auto page = outbox();
    deck_.page_joined(page);
    frames(*page);
    // The only other key these steps touch is the one each placing makes.
    const auto name = [&](std::string_view context) -> std::string {
        // Contexts differ from run to run, so the table of steps uses fixed names for them.
        return context == vault_ ? "VAULT" : "NEW";
    };
    const auto run = [&](const EditStep& step) {
        std::string command = step.command;
        // The 5 skips the word VAULT. Only the first match is replaced, which is enough as no
        // command names the key twice; the vault in an action's name is in lower case and does not
        // match.
        if (const auto at = command.find("VAULT"); at != std::string::npos) {
            command = command.substr(0, at) + vault_ + command.substr(at + 5);
        }
        deck_.page_frame(page, command);
        std::vector<std::string> seen, heard;
        const auto words = [](std::string line, const std::string& word) {
            line += ' ';
            line += word;
            return line;
        };
        for (const auto& frame : frames(*plugin)) {
            seen.push_back(words(text(frame.at("event")), name(text(frame.at("context")))));
        }
        for (const auto& frame : frames(*page)) {
            // Builds one line per frame from the type, the context, the key's context and the undo
            // flag, each only where present. A removed frame for the vault with undo true reads
            // "removed VAULT undo"; with false it ends in "gone", for a key that can't be put
            // back.
            std::string line = text(frame.at("type"));
            if (frame.contains("context")) line = words(line, name(text(frame.at("context"))));
            if (frame.contains("key")) {
                line = words(line, name(text(frame.at("key").at("context"))));
            }
            if (frame.contains("undo"))
                line = words(line, frame.at("undo").as_bool() ? "undo" : "gone");
            heard.push_back(line);
        }
        // Whole lists are compared, so the order counts and a frame too many fails as well. The
        // command is printed because all steps fail at these same lines.
        EXPECT_EQ(seen, step.plugin_sees) << step.command;
        EXPECT_EQ(heard, step.page_hears) << step.command;
    };
    const std::vector<EditStep> steps = {
        // Removed, then put back as it was.
        {R"({"type":"remove","context":"VAULT"})", {"willDisappear VAULT"}, {"removed VAULT undo"}},
        {R"({"type":"restore","context":"VAULT"})",
         {"willAppear VAULT"},
         {"key VAULT", "restored VAULT"}},
        // A second restore finds nothing to put back, and says so.
        {R"({"type":"restore","context":"VAULT"})", {}, {"notice"}},
        // Without "replace" a taken place stays as it is.
        {R"({"type":"place","action":"com.vorn.streamdeck.farming-mode","row":0,"column":0})",
         {},
         {}},
        // Replaced: the vault goes, kept; the new key comes.
        {R"({"type":"place","action":"com.vorn.streamdeck.farming-mode","row":0,"column":0,)"
         R"("replace":true})",
         {"willDisappear VAULT", "willAppear NEW"},
         {"removed VAULT undo", "key NEW"}},
        // Put back: the key that replaced it makes way, for good.
        {R"({"type":"restore","context":"VAULT"})",
         {"willDisappear NEW", "willAppear VAULT"},
         {"removed NEW gone", "key VAULT", "restored VAULT"}},
    };
    for (const auto& step : steps) run(step);
    const KeyRecord* back = device().find(vault_);
    // find() gives a null pointer for a context that is not on the deck.
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->row, 0);
    EXPECT_EQ(back->column, 0);
    EXPECT_EQ(back->settings, json::parse(R"({"item":"glimmer"})"));
    // The first removal and restore go from 3 keys to 2 and back. The replacement and the last
    // restore each take one key off and put one on, so 3 remain.
    EXPECT_EQ(device().keys.size(), 3u);
    EXPECT_EQ(stored_places().size(), 3u);

    // Removed, and another key moved into its place: it stays off, and the page hears why.
    run({R"({"type":"remove","context":"VAULT"})",
         {"willDisappear VAULT"},
         {"removed VAULT undo"}});
    // Farming-mode was a key of its own before, so the restore does not push it off, unlike the
    // key made by replacing the vault.
    deck_.page_frame(page, R"({"type":"move","context":")" + farming_ + R"(","row":0,"column":0})");
    frames(*plugin);
    frames(*page);
    deck_.page_frame(page, R"({"type":"restore","context":")" + vault_ + R"("})");
    // The refusal goes to the page alone; for the plugin nothing has changed.
    EXPECT_TRUE(frames(*plugin).empty());
    const auto notice = only(*page);
    EXPECT_EQ(notice.at("type"), "notice");
    EXPECT_NE(text(notice.at("text")).find("another key took its place"), std::string::npos);
    EXPECT_EQ(device().find(vault_), nullptr);
}

}  // namespace
}  // namespace vorn_deck
