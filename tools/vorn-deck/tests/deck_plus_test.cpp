/*
 * Plays both sides of the simulated host, the plugin and the browser page, against a deck with
 * four dials, and checks what each side is sent. A test feeds JSON frames in and then reads the
 * outbox of the plugin or the page. Reading an outbox empties it, so a bare frames() call between
 * steps discards what is not under test, and the order of reads matters. Tests that need the
 * page's whole history go through the fixture's own list instead. The layouts, the manifest and
 * the contexts taken from them are shared by all the tests below, so a change to one shifts the
 * counts they expect.
 */
#include <gtest/gtest.h>

#include "deck_rig.hpp"

namespace vorn_deck {
namespace {

namespace json = boost::json;
using test::text;

// A vault that goes on keys and dials, a refresh for keys only and a knob for dials only, with
// a layout file of its own.
constexpr const char* manifest_text = R"({
  "UUID": "com.vorn.streamdeck", "Version": "1.0.0.0", "CodePath": "plugin",
  "Actions": [
    {"UUID": "com.vorn.streamdeck.vault", "Name": "Vault", "Controllers": ["Keypad", "Encoder"],
     "States": [{"Image": "v"}],
     "Encoder": {"layout": "$B1",
                 "TriggerDescription": {"Rotate": "Choose a figure", "Push": "Refresh"}}},
    {"UUID": "com.vorn.streamdeck.refresh", "Name": "Refresh", "States": [{"Image": "r"}]},
    {"UUID": "com.example.knob", "Name": "Knob", "Controllers": ["Encoder"],
     "States": [{"Image": "k"}], "Encoder": {"layout": "layouts/knob.json"}}
  ]})";

// One key and three dials, with dial 1 left free for placing. Dial 3 carries an action that the
// manifest allows on keys only, which makes it the idle dial of the tests.
constexpr const char* plus_layout = R"({"model": "plus",
  "keys": [{"row": 1, "column": 3, "action": "com.vorn.streamdeck.refresh"}],
  "dials": [
    {"dial": 0, "action": "com.vorn.streamdeck.vault", "settings": {"item": "glimmer"}},
    {"dial": 2, "action": "com.example.knob"},
    {"dial": 3, "action": "com.vorn.streamdeck.refresh"}]})";

// The device that the model switch goes to. Its single key gives exactly one willAppear after the
// connect.
constexpr const char* xl_layout = R"({"rows": 1, "columns": 2,
  "keys": [{"row": 0, "column": 1, "action": "com.vorn.streamdeck.vault"}]})";

// "name" has no value and "level" starts at 5, so a test can tell what comes from the file from
// what was set for the layout shown before.
constexpr const char* knob_layout = R"({"id": "knob", "items": [
  {"key": "name", "type": "text", "rect": [0, 0, 200, 30], "alignment": "center"},
  {"key": "level", "type": "gbar", "rect": [10, 60, 180, 30], "value": 5}]})";

// A rig that starts on the + and keeps the contexts of its four places, along with readers for
// what the page was told.
class DeckPlusTest : public test::DeckRig {
protected:
    // device().keys holds the keys first and then the dials in the order of the layout: index 0 is
    // the refresh key, 1 the vault on dial 0, 2 the knob on dial 2, 3 the idle dial. Reordering
    // plus_layout would silently swap the contexts. The layout file is written here so that it
    // exists before a page joins or a command names it.
    DeckPlusTest() : DeckRig(manifest_text, {{"plus", plus_layout}, {"xl", xl_layout}}, "plus") {
        std::filesystem::create_directories(plugin_dir() / "layouts");
        test::write_file(plugin_dir() / "layouts" / "knob.json", knob_layout);
        key_ = device().keys[0].context;
        vault_ = device().keys[1].context;
        knob_ = device().keys[2].context;
        idle_ = device().keys[3].context;
    }

    // What the page shows of a dial after the plugin's last command: its latest key news.
    json::object view_of(Outbox& page, const std::string& context) {
        // Later news replaces earlier news, as each one carries the whole view. With no news for
        // the context the object stays empty, and the at("face") of a caller then throws, which
        // fails the test.
        json::object last;
        for (const auto& frame : seen(page)) {
            if (frame.at("type") == "key" && text(frame.at("key").at("context")) == context) {
                last = frame.at("key").as_object();
            }
        }
        return last;
    }
    // The items of a dial's face by key.
    static json::object items_of(const json::object& view) {
        // Indexed by key, so two items with the same key would count as one in the size checks.
        json::object items;
        for (const auto& item : view.at("face").at("items").as_array()) {
            items[item.at("key").as_string()] = item;
        }
        return items;
    }
    // Every log line the page has heard of.
    std::vector<std::string> log_lines(Outbox& page) {
        std::vector<std::string> lines;
        for (const auto& frame : seen(page)) {
            if (frame.at("type") == "log") lines.push_back(text(frame.at("text")));
        }
        return lines;
    }
    // Every frame the page has had.
    const std::vector<json::object>& seen(Outbox& page) {
        // The outbox is emptied into seen_, so news read once can be looked up again later. A
        // direct frames() call on the same page would take frames away from this history. The
        // returned reference stays good, but a later call may move the elements, so copy a frame
        // that has to outlast it.
        for (auto& frame : frames(page)) seen_.push_back(std::move(frame));
        return seen_;
    }
    // One list whatever outbox is passed, so a test should use these readers with a single page.
    std::vector<json::object> seen_;

    // Copies taken at the start: they still name the +'s places after another model is shown.
    std::string key_, vault_, knob_, idle_;
};

// The plugin learns of the + in two ways, by the info given at its start and by the events after
// it registers, and both must describe the same device.
TEST_F(DeckPlusTest, ThePlusIsNamedWithItsTypeAndSizeAndItsDialsAppearAsEncoders) {
    const auto info = json::parse(deck_.info_json());
    // The size counts the keys alone, 4 by 2; the dials show only in the type.
    EXPECT_EQ(info.at("devices"),
              json::parse(R"([{"id":")" + device().id +
                          R"(","name":"Vorn deck +","size":{"columns":4,"rows":2},"type":7}])"));

    auto plugin = outbox();
    deck_.plugin_registered(plugin);
    const auto sent = frames(*plugin);
    // The dial whose action has no Encoder block lies idle: the plugin never hears of it.
    ASSERT_EQ(sent.size(), 4u);
    // The device is announced before anything on it appears. These frames are compared as text, so
    // the order of their members counts too, which a comparison of parsed values would ignore.
    EXPECT_EQ(json::serialize(sent[0]),
              R"({"event":"deviceDidConnect","device":")" + device().id +
                  R"(","deviceInfo":{"name":"Vorn deck +","size":{"columns":4,"rows":2},)"
                  R"("type":7}})");
    EXPECT_EQ(sent[1].at("payload").at("controller"), "Keypad");
    // A dial's place is its number as the column, with row 0. The settings come from the layout.
    EXPECT_EQ(json::serialize(sent[2]),
              R"({"action":"com.vorn.streamdeck.vault","event":"willAppear","context":")" + vault_ +
                  R"(","device":")" + device().id +
                  R"(","payload":{"settings":{"item":"glimmer"},"coordinates":{"column":0,)"
                  R"("row":0},"controller":"Encoder","isInMultiAction":false}})");
    // The knob sits on dial 2 and dial 1 is empty, so the column is the dial's own number and not
    // its position in the list.
    EXPECT_EQ(text(sent[3].at("context")), knob_);
    EXPECT_EQ(sent[3].at("payload").at("coordinates"), json::parse(R"({"column":2,"row":0})"));
}

// A page's command and the frames the plugin gets for it: "EVENT CONTEXT" and the payload's
// members besides controller, coordinates and settings.
struct InputStep {
    std::string command;  // VAULT, KEY and IDLE name the contexts
    // In the order they arrive; an empty list means that the plugin must get nothing.
    std::vector<std::string> plugin_gets;
};

// The steps run on one deck and build on each other, as a press lasts until it is let go.
TEST_F(DeckPlusTest, PushesTurnsAndTouchesFromThePageReachThePluginAsTheDialsEvents) {
    auto plugin = registered_plugin();
    auto page = outbox();
    deck_.page_joined(page);
    const auto named = [&](std::string line) {
        for (const auto& [name, context] :
             {std::pair{"VAULT", vault_}, std::pair{"KEY", key_}, std::pair{"IDLE", idle_}}) {
            // The search starts from the front after each replacement. It ends because a context
            // is upper-case hex and cannot contain names with letters such as K, V or L.
            for (auto at = line.find(name); at != std::string::npos; at = line.find(name)) {
                line.replace(at, std::string(name).size(), context);
            }
        }
        return line;
    };
    // Order matters: the turn by 2 reports pressed as true only because it lies between the
    // dialDown and the dialUp. Repeated downs and ups, a turn of 0 ticks and a touch without y
    // give no event. The touch at 250, -5 is moved to the nearest point inside, 199, 0, as x runs
    // from 0 to 199.
    const std::vector<InputStep> steps = {
        {R"({"type":"dialRotate","context":"VAULT","ticks":1})",
         {R"(dialRotate VAULT {"ticks":1,"pressed":false})"}},
        {R"({"type":"dialRotate","context":"VAULT","ticks":-3})",
         {R"(dialRotate VAULT {"ticks":-3,"pressed":false})"}},
        {R"({"type":"dialRotate","context":"VAULT","ticks":0})", {}},
        // Pushed, turned while pushed, let go.
        {R"({"type":"dialDown","context":"VAULT"})", {"dialDown VAULT {}"}},
        {R"({"type":"dialDown","context":"VAULT"})", {}},
        {R"({"type":"dialRotate","context":"VAULT","ticks":2})",
         {R"(dialRotate VAULT {"ticks":2,"pressed":true})"}},
        {R"({"type":"dialUp","context":"VAULT"})", {"dialUp VAULT {}"}},
        {R"({"type":"dialUp","context":"VAULT"})", {}},
        // Touches, their place kept on the dial's canvas.
        {R"({"type":"touchTap","context":"VAULT","x":150,"y":40})",
         {R"(touchTap VAULT {"tapPos":[150,40],"hold":false})"}},
        {R"({"type":"touchTap","context":"VAULT","x":250,"y":-5,"hold":true})",
         {R"(touchTap VAULT {"tapPos":[199,0],"hold":true})"}},
        {R"({"type":"touchTap","context":"VAULT","x":10})", {}},
        // Keys take no turns or touches; an idle dial takes nothing.
        {R"({"type":"dialRotate","context":"KEY","ticks":1})", {}},
        {R"({"type":"touchTap","context":"KEY","x":1,"y":1})", {}},
        {R"({"type":"dialDown","context":"IDLE"})", {}},
        {R"({"type":"dialRotate","context":"IDLE","ticks":1})", {}},
    };
    // The plugin's outbox is emptied at each step, so a stray event fails the step that caused it.
    for (const auto& step : steps) {
        deck_.page_frame(page, named(step.command));
        std::vector<std::string> got;
        for (const auto& frame : frames(*plugin)) {
            const json::object& payload = frame.at("payload").as_object();
            EXPECT_EQ(payload.at("controller"), "Encoder") << step.command;
            EXPECT_EQ(payload.at("coordinates"), json::parse(R"({"column":0,"row":0})"));
            EXPECT_EQ(payload.at("settings"), json::parse(R"({"item":"glimmer"})"));
            EXPECT_EQ(frame.at("action"), "com.vorn.streamdeck.vault");
            EXPECT_EQ(text(frame.at("device")), device().id);
            // Just the members peculiar to the event are left, such as ticks and pressed, so an
            // unexpected extra member fails the comparison as well.
            json::object rest;
            for (const auto& [member, value] : payload) {
                if (member != "controller" && member != "coordinates" && member != "settings") {
                    rest[member] = value;
                }
            }
            got.push_back(text(frame.at("event")) + " " + text(frame.at("context")) + " " +
                          json::serialize(rest));
        }
        std::vector<std::string> expected;
        for (const auto& line : step.plugin_gets) expected.push_back(named(line));
        EXPECT_EQ(got, expected) << step.command;
    }

    // A page that goes away lets go of the dial it holds.
    deck_.page_frame(page, named(R"({"type":"dialDown","context":"VAULT"})"));
    // Drops the dialDown, leaving the release as the one frame to find. The steps above ended with
    // the dial up, so this press counted as a new one.
    frames(*plugin);
    deck_.page_left(page);
    const auto released = only(*plugin);
    EXPECT_EQ(released.at("event"), "dialUp");
    EXPECT_EQ(text(released.at("context")), vault_);
}

// One long sequence on the vault's dial: every part starts from what the parts before it have set.
TEST_F(DeckPlusTest, TheStripShowsTheLayoutWithWhatThePluginSetAndTellsWhatIsAmiss) {
    registered_plugin();
    auto page = outbox();
    deck_.page_joined(page);
    // The payload is pasted in as it stands, so it has to be valid JSON.
    const auto command = [&](const std::string& event, const std::string& context,
                             const std::string& payload) {
        from_plugin(R"({"event":")" + event + R"(","context":")" + context + R"(","payload":)" +
                    payload + "}");
    };

    // Before the plugin sets anything: the manifest's layout, the action's name and image.
    const json::object hello = seen(*page).at(0);
    // The greeting comes first and carries all the views; later changes arrive as key news. It is
    // read through seen() so that it stays in the history.
    ASSERT_EQ(hello.at("type"), "hello");
    json::object first;
    for (const auto& key : hello.at("keys").as_array()) {
        if (text(key.at("context")) == vault_) first = key.as_object();
    }
    EXPECT_EQ(first.at("face").at("layout"), "$B1");
    // The member is there and null when the layout can be drawn; a missing one would make at()
    // throw.
    EXPECT_EQ(first.at("face").at("error"), nullptr);
    EXPECT_EQ(first.at("triggers"),
              json::parse(R"({"rotate":"Choose a figure","push":"Refresh"})"));
    auto items = items_of(first);
    EXPECT_EQ(items.size(), 4u);
    EXPECT_EQ(items.at("title").at("value"), "Vault");
    EXPECT_EQ(items.at("indicator").at("rect"), json::parse("[76,74,108,12]"));
    EXPECT_EQ(items.at("indicator").at("value"), 0);

    // Feedback takes two forms: a bare value sets the item's value, so "412" becomes the value of
    // "value", while an object sets the members it names and leaves the others to the layout.
    command(
        "setFeedback", vault_,
        R"({"value":"412","indicator":{"value":40,"bar_fill_c":"#FF0000"},"title":{"color":"#00FF00"}})");
    command("setTitle", vault_, R"({"title":"Glimmer","target":null,"state":null})");
    command("setImage", vault_, R"({"image":"data:image/png;base64,AA"})");
    items = items_of(view_of(*page, vault_));
    EXPECT_EQ(items.at("value").at("value"), "412");
    // Not part of the feedback, so the layout's own alignment must survive the merge, as must the
    // indicator's range below.
    EXPECT_EQ(items.at("value").at("alignment"), "right");
    EXPECT_EQ(items.at("indicator").at("value"), 40);
    EXPECT_EQ(items.at("indicator").at("bar_fill_c"), "#FF0000");
    EXPECT_EQ(items.at("indicator").at("range"), json::parse(R"({"min":0,"max":100})"));
    // The title's text comes from setTitle and its colour from setFeedback; neither wipes out the
    // other.
    EXPECT_EQ(items.at("title").at("value"), "Glimmer");
    EXPECT_EQ(items.at("title").at("color"), "#00FF00");
    EXPECT_EQ(items.at("icon").at("value"), "data:image/png;base64,AA");

    // Null forgets: an item's member, a whole item, the title set.
    command("setFeedback", vault_, R"({"indicator":{"bar_fill_c":null},"value":null})");
    command("setTitle", vault_, R"({"title":null})");
    items = items_of(view_of(*page, vault_));
    // Forgetting one member keeps its neighbours: the 40 set earlier stays although the fill
    // colour goes.
    EXPECT_EQ(items.at("indicator").at("value"), 40);
    EXPECT_FALSE(items.at("indicator").as_object().contains("bar_fill_c"));
    EXPECT_FALSE(items.at("value").as_object().contains("value"));
    // Without a set title the action's name shows again, still in the colour from the feedback,
    // which setTitle does not touch.
    EXPECT_EQ(items.at("title").at("value"), "Vault");
    EXPECT_EQ(items.at("title").at("color"), "#00FF00");

    // An item the layout lacks is told once; the key and type stay the layout's.
    command("setFeedback", vault_, R"({"valeu":"1","indicator":{"type":"text"}})");
    command("setFeedback", vault_, R"({"valeu":"2"})");
    auto lines = log_lines(*page);
    // Two commands named the unknown item, yet one line is expected, so a plugin that repeats the
    // mistake does not flood the log.
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& l) { return l.find("valeu") != l.npos; }),
              1);
    EXPECT_EQ(items_of(view_of(*page, vault_)).at("indicator").at("type"), "bar");

    // A layout file: its items, nothing of what was set for the layout before.
    command("setFeedbackLayout", vault_, R"({"layout":"layouts/knob.json"})");
    auto view = view_of(*page, vault_);
    EXPECT_EQ(view.at("face").at("layout"), "layouts/knob.json");
    items = items_of(view);
    EXPECT_EQ(items.size(), 2u);
    // The file's own starting value. The 40 belonged to the item of the former layout and must not
    // carry over.
    EXPECT_EQ(items.at("level").at("value"), 5);
    EXPECT_FALSE(items.at("name").as_object().contains("value"));

    // Trigger descriptions: those named, the others hidden; none named, the manifest's.
    command("setTriggerDescription", vault_, R"({"push":"Collect","touch":null})");
    // Rotate was not named and touch was null, and both are absent. An empty payload below is a
    // different case and brings back the manifest's texts.
    EXPECT_EQ(view_of(*page, vault_).at("triggers"), json::parse(R"({"push":"Collect"})"));
    command("setTriggerDescription", vault_, "{}");
    EXPECT_EQ(view_of(*page, vault_).at("triggers"),
              json::parse(R"({"rotate":"Choose a figure","push":"Refresh"})"));

    // A layout that cannot be drawn says why, on the strip and in the log.
    command("setFeedbackLayout", vault_, R"({"layout":"layouts/none.json"})");
    view = view_of(*page, vault_);
    EXPECT_EQ(view.at("face").at("error"), "the plugin folder holds no such file");
    // A failed layout leaves no items of the previous one on the strip.
    EXPECT_TRUE(view.at("face").at("items").as_array().empty());
    lines = log_lines(*page);
    EXPECT_NE(std::find_if(lines.begin(), lines.end(),
                           [](const std::string& l) {
                               return l.find("layouts/none.json") != l.npos &&
                                      l.find("cannot be drawn") != l.npos;
                           }),
              lines.end());

    // Marks: the alert on the dial's segment; no OK mark on a dial.
    command("showAlert", vault_, "{}");
    command("showOk", vault_, "{}");
    std::vector<std::string> marks;
    // This goes through the whole history, so a mark sent at any earlier point would show up here
    // too.
    for (const auto& frame : seen(*page)) {
        if (frame.at("type") == "mark") marks.push_back(text(frame.at("kind")));
    }
    EXPECT_EQ(marks, std::vector<std::string>{"alert"});

    // Dial commands for a key are dropped and said to be.
    command("setFeedback", key_, R"({"value":"1"})");
    // The complaint must be the newest line, as earlier parts of this test have already logged
    // others.
    EXPECT_NE(log_lines(*page).back().find("only dials take it"), std::string::npos);
}

// The added vault is followed through placing, swapping, storing, removing and restoring, under
// the same context throughout.
TEST_F(DeckPlusTest, DialsArePlacedMovedRemovedAndPutBackAmongTheDials) {
    auto plugin = registered_plugin();
    auto page = outbox();
    deck_.page_joined(page);
    frames(*page);
    const auto place = [&](const std::string& action, const std::string& controller, int row,
                           int column) {
        deck_.page_frame(page, R"({"type":"place","action":")" + action + R"(","controller":")" +
                                   controller + R"(","row":)" + std::to_string(row) +
                                   R"(,"column":)" + std::to_string(column) + "}");
    };
    // Only what the manifest lets go there, and only on the +'s four dials.
    place("com.vorn.streamdeck.refresh", "Encoder", 0, 1);
    // The knob's manifest entry lists only Encoder, so a key cell is refused.
    place("com.example.knob", "Keypad", 0, 0);
    // Dials are numbered 0 to 3, so column 4 is one past the end; the next command fails on its
    // row, as dials have row 0 only.
    place("com.vorn.streamdeck.vault", "Encoder", 0, 4);
    place("com.vorn.streamdeck.vault", "Encoder", 1, 1);
    EXPECT_TRUE(frames(*plugin).empty());
    // Dial 1 is the one free dial of the layout.
    place("com.vorn.streamdeck.vault", "Encoder", 0, 1);
    const auto placed = only(*plugin);
    EXPECT_EQ(placed.at("event"), "willAppear");
    EXPECT_EQ(placed.at("payload").at("controller"), "Encoder");
    EXPECT_EQ(placed.at("payload").at("coordinates"), json::parse(R"({"column":1,"row":0})"));
    const std::string added(placed.at("context").as_string());
    const auto view = news(*page, "key");
    ASSERT_EQ(view.size(), 1u);
    EXPECT_EQ(view[0].at("key").at("controller"), "Encoder");

    // Onto another dial: the two swap; a dial does not move onto the keys.
    deck_.page_frame(page, R"({"type":"move","context":")" + added + R"(","row":0,"column":2})");
    auto moved = frames(*plugin);
    // Asserted before indexing. The last two frames give the new places: the added vault goes from
    // 1 to 2 and the knob from 2 to 1.
    ASSERT_EQ(moved.size(), 4u);
    EXPECT_EQ(text(moved[2].at("context")), added);
    EXPECT_EQ(moved[2].at("payload").at("coordinates"), json::parse(R"({"column":2,"row":0})"));
    EXPECT_EQ(text(moved[3].at("context")), knob_);
    EXPECT_EQ(moved[3].at("payload").at("coordinates"), json::parse(R"({"column":1,"row":0})"));
    // That cell is free among the keys, so the refusal is down to the kind of place and not to
    // something in the way.
    deck_.page_frame(page, R"({"type":"move","context":")" + added + R"(","row":1,"column":0})");
    EXPECT_TRUE(frames(*plugin).empty());

    // The store keeps the dials with their settings.
    from_plugin(R"({"event":"setSettings","context":")" + added +
                R"(","payload":{"item":"dust"}})");
    const auto dials = stored_places("dials");
    // Three from the layout and the added one. The idle dial counts too: the plugin does not hear
    // of it, but it is stored.
    ASSERT_EQ(dials.size(), 4u);
    // The added dial is last in the store although it now sits on dial 2, so the list does not
    // follow the dial numbers.
    EXPECT_EQ(dials[3].at("dial"), 2);
    EXPECT_EQ(dials[3].at("settings"), json::parse(R"({"item":"dust"})"));

    // Removed and put back with its context and settings, on its dial.
    deck_.page_frame(page, R"({"type":"remove","context":")" + added + R"("})");
    EXPECT_EQ(only(*plugin).at("event"), "willDisappear");
    EXPECT_EQ(stored_places("dials").size(), 3u);
    deck_.page_frame(page, R"({"type":"restore","context":")" + added + R"("})");
    const auto back = only(*plugin);
    EXPECT_EQ(back.at("event"), "willAppear");
    EXPECT_EQ(text(back.at("context")), added);
    // It returns to dial 2, where it was when removed, and not to dial 1, where it was first
    // placed.
    EXPECT_EQ(back.at("payload").at("coordinates"), json::parse(R"({"column":2,"row":0})"));
    EXPECT_EQ(back.at("payload").at("settings"), json::parse(R"({"item":"dust"})"));
}

// Covers the order of events when the device is swapped, and what a removed dial remembers of the
// model it came from.
TEST_F(DeckPlusTest, AnotherModelChosenThePluginSeesOneDeviceGoAndTheOtherCome) {
    auto plugin = registered_plugin();
    auto page = outbox();
    deck_.page_joined(page);
    // Copied now, because device() gives the other model after the switch.
    const std::string plus_id = device().id;
    // Held while the device goes: let go first.
    deck_.page_frame(page, R"({"type":"dialDown","context":")" + vault_ + R"("})");
    // Taken off beforehand, so the knob must be missing from the events of the switch and can be
    // restored afterwards.
    deck_.page_frame(page, R"({"type":"remove","context":")" + knob_ + R"("})");
    frames(*plugin);
    frames(*page);

    // Neither command switches: "mini" is not taken, and the + is already shown. The plugin must
    // not see a needless disconnect.
    deck_.page_frame(page, R"({"type":"model","model":"mini"})");
    deck_.page_frame(page, R"({"type":"model","model":"plus"})");
    EXPECT_TRUE(frames(*plugin).empty());
    deck_.page_frame(page, R"({"type":"model","model":"xl"})");
    // Hides the fixture's seen() for the rest of this test.
    std::vector<std::string> seen;
    for (const auto& frame : frames(*plugin)) {
        std::string line = text(frame.at("event"));
        if (frame.contains("context")) line += " " + text(frame.at("context"));
        // Any id other than the +'s is written as xl.
        if (frame.contains("device")) line += text(frame.at("device")) == plus_id ? " +" : " xl";
        seen.push_back(line);
    }
    const std::string xl_key = device().keys[0].context;
    // The held dial is released first, then the places go, then their device; the new device
    // connects before its key appears. The idle dial is absent, since the plugin was not told of
    // it in the first place.
    EXPECT_EQ(seen,
              (std::vector<std::string>{"dialUp " + vault_ + " +", "willDisappear " + key_ + " +",
                                        "willDisappear " + vault_ + " +", "deviceDidDisconnect +",
                                        "deviceDidConnect xl", "willAppear " + xl_key + " xl"}));
    // The info for a plugin started from now on describes the new device as well.
    EXPECT_EQ(json::parse(deck_.info_json()).at("devices").at(0).at("type"), 2);
    const auto told = news(*page, "device");
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].at("deck").at("model"), "xl");
    EXPECT_EQ(told[0].at("deck").at("dials"), 0);
    EXPECT_EQ(told[0].at("keys").as_array().size(), 1u);

    // What was removed from the + goes back only there.
    deck_.page_frame(page, R"({"type":"restore","context":")" + knob_ + R"("})");
    // The plugin hears nothing of the refused restore, while the page gets a notice that names the
    // model to go back to.
    EXPECT_TRUE(frames(*plugin).empty());
    const auto notice = only(*page);
    EXPECT_NE(text(notice.at("text")).find("Stream Deck +"), std::string::npos);
    deck_.page_frame(page, R"({"type":"model","model":"plus"})");
    frames(*page);
    frames(*plugin);
    deck_.page_frame(page, R"({"type":"restore","context":")" + knob_ + R"("})");
    // The refusal did not use up the removed dial: once the + is back, the same context can be
    // restored.
    EXPECT_EQ(only(*plugin).at("event"), "willAppear");
}

}  // namespace
}  // namespace vorn_deck
