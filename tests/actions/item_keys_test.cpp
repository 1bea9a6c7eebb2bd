/*
 * Drives the pull-item and loadout key actions without a device or a network, and compares the
 * exact texts they queue for the host and the web app. Keys owns the event loop, the link and the
 * shared tables; a test builds an event, runs a handler to its end through run or deliver, then
 * takes what was queued. Presses need connect() first, or they alert, while inspector messages are
 * sent without it. A new Keys for a case keeps queues and cached settings from leaking into the
 * next one.
 */
#include <gtest/gtest.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>
#include <memory>
#include <string>
#include <vector>

#include "actions/key_caches.hpp"
#include "actions/kinds.hpp"
#include "actions/loadout.hpp"
#include "actions/pull_item.hpp"
#include "async/report_failure.hpp"
#include "host/dispatch_link.hpp"
#include "shared/plugin_state.hpp"
#include "support/link_rig.hpp"
#include "support/manual_clock.hpp"
#include "support/temp_dir.hpp"
#include "text/text_line.hpp"

namespace asio = boost::asio;
namespace json = boost::json;
using namespace plugin;
using host::EventKind;
using host::HostEvent;

namespace {

// One action driven on a single-threaded io_context; the host commands and web-app requests it
// queues are read back as texts.
struct Keys {
    // Members are built in this order and destroyed in reverse: the rig needs the executor of
    // `io`, the references need the rig, and the caches need the folder and the clock, so moving a
    // line can leave one using another that does not exist yet.
    asio::io_context io;
    test::LinkRig rig{io.get_executor(), std::make_shared<test::ManualClock>(), "PLUGIN"};
    const host::HostLink& link = rig.link;
    shared::PluginState& state = rig.state;
    test::ManualClock clock;
    test::TempDir folder;
    // The cache directory lies inside the temporary folder, so what one test stores on disk is not
    // found by another.
    actions::KeyCaches caches{"https://icons.invalid", folder.path() / "cache", clock};
    // The actions get the same tables that `state` exposes, which lets a test look at
    // pending_selections after a handler has written to it.
    actions::PullItemAction pull_item{actions::kinds::pull_item, caches, state.equipped_items,
                                      state.pending_selections, rig.web_app};
    actions::LoadoutAction loadout{actions::kinds::loadout, caches, state.pending_selections,
                                   rig.web_app};

    // Runs a task until the loop has no work left. An exception that escapes the task arrives in
    // the completion handler, which reports it and marks the test as failed instead of letting it
    // end the process.
    void run(asio::awaitable<void> task) {
        bool failed = false;
        asio::co_spawn(io, std::move(task), [&](std::exception_ptr e) {
            failed = e != nullptr;
            async::report_failure("test task")(e);
        });
        io.run();
        // Once run() has returned for lack of work the context counts as stopped, and a second
        // run() would return at once without restart().
        io.restart();
        EXPECT_FALSE(failed);
    }
    // Hands a willAppear or didReceiveSettings to `action` as the dispatcher does: the event's
    // settings cached first; then runs until its draw has ended.
    void deliver(host::KeyAction& action, HostEvent e) {
        // The stamp comes first because the settings cache is handed the event itself, arrival
        // stamp included.
        host::DispatchLink(link).stamp_arrival(e);
        host::DispatchLink(link).settings().take(e);
        // Both conditional branches give an awaitable, which starts only inside run, so `e` is
        // alive for as long as the handler uses it.
        run(e.kind == EventKind::will_appear ? action.will_appear(e, link)
                                             : action.did_receive_settings(e, link));
    }
    // Reading takes the frames out of the queue, so a second call gives just what was queued since
    // the first.
    std::vector<std::string> host_frames() { return rig.sent(); }
    std::vector<std::string> requests() { return rig.requests(); }
    // A web-app connection opened: presses have someone to send to.
    void connect() { link.web_app_opened(); }
    // What a press of key "K" left: `request` alone and the OK mark, or, for an empty `request`,
    // nothing sent and the alert.
    void expect_sent_or_alerted(const char* request);
};

// Fills in only what the handlers here need; double_press keeps its default unless a test sets it
// afterwards. A payload that is not valid JSON makes json::parse throw.
HostEvent event(EventKind kind, std::string action, std::string context, std::string payload) {
    HostEvent e;
    e.kind = kind;
    e.action = std::move(action);
    e.context = std::move(context);
    e.payload = json::parse(payload);
    return e;
}

// The expected frames are compared as text, so member order and spacing count, not just the JSON
// value.
std::string ok(const char* context) {
    return std::string(R"({"event":"showOk","context":")") + context + "\"}";
}
std::string alert(const char* context) {
    return std::string(R"({"event":"showAlert","context":")") + context + "\"}";
}
// Comparing whole vectors also rules out extras: a second request, or an OK mark together with an
// alert, fails the check.
void Keys::expect_sent_or_alerted(const char* request) {
    if (*request) {
        EXPECT_EQ(requests(), std::vector<std::string>{request});
        EXPECT_EQ(host_frames(), std::vector<std::string>{ok("K")});
    } else {
        EXPECT_EQ(requests(), std::vector<std::string>{});
        EXPECT_EQ(host_frames(), std::vector<std::string>{alert("K")});
    }
}
// A null image is how a key's image is cleared; the members this command does not use are written
// out as null too.
std::string no_image(const char* context) {
    return std::string(R"({"event":"setImage","context":")") + context +
           R"(","payload":{"title":null,"image":null,"target":null,"state":null}})";
}
// The text passes through json::serialize, so a line break in a title is expected in its escaped
// form, as it stands in the frame.
std::string title(const char* context, const char* text) {
    return std::string(R"({"event":"setTitle","context":")") + context +
           R"(","payload":{"title":)" + json::serialize(json::string(text)) +
           R"(,"image":null,"target":null,"state":null}})";
}

// --- Pull item --------------------------------------------------------------------------------

TEST(PullItemPress, SendsTheItemWithTheEquipFlagOrAlerts) {
    struct Case {
        const char* settings;
        bool long_press;
        const char* request;  // empty: alert, nothing sent
    } cases[] = {
        {R"({"item":"6917529"})", false,
         R"({"action": "pullItem", "item":"6917529","context":"K","equip":false})"},
        {R"({"item":"6917529"})", true,
         R"({"action": "pullItem", "item":"6917529","context":"K","equip":true})"},
        {R"({"item":"a\"b","icon":null,"extra":[1]})", false,
         R"({"action": "pullItem", "item":"a\"b","context":"K","equip":false})"},
        {R"({})", false, ""},
        {R"(null)", true, ""},
        {R"({"item":null,"icon":"/i.png"})", false, ""},
        {R"({"item":6917529})", false, ""},  // wrong type: the record is unusable
        {R"({"item":"1","isExotic":"yes"})", false, ""},
        {R"([1,2])", false, ""},
    };
    // Without a web-app connection every press alerts and sends nothing: the request would be
    // lost.
    for (const bool connected : {true, false})
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.settings) + (connected ? " connected" : " no web app"));
            // Built anew for each case, so the web app counts as connected only where connect() is
            // called.
            Keys k;
            if (connected) k.connect();
            auto e = event(c.long_press ? EventKind::key_down : EventKind::key_up,
                           std::string(actions::kinds::pull_item.uuid), "K",
                           std::string(R"({"settings":)") + c.settings + "}");
            // A long press is handled while the key is still down, so it carries the key_down
            // event; a short one is handled on release.
            if (c.long_press)
                k.run(k.pull_item.long_press(e, 750.0f, k.link));
            else
                k.run(k.pull_item.key_up(e, k.link));
            // Without a connection the expected request is replaced by the empty one, which turns
            // every case into the alert.
            k.expect_sent_or_alerted(connected ? c.request : "");
        }
}

// The id keeps its JSON form inside the search text, so the number 123 gives id:123 and the text
// "123" gives id:"123" with quotes. That search text is then escaped again as a JSON string, which
// is why quotes within an id appear as three backslashes and a quote and cannot end the string
// early. A missing, null or object id sends nothing, and the action name must match in case.
TEST(PullItemInspector, ShowWritesTheIdAsJsonTextAndOddMessagesAreIgnored) {
    struct Case {
        const char* payload;
        const char* request;  // empty: nothing sent
    } cases[] = {
        {R"({"action":"show","id":123})",
         R"({"action": "search", "search":"id:123","page":null,"pullItems":null})"},
        {R"({"action":"show","id":"123"})",
         R"({"action": "search", "search":"id:\"123\"","page":null,"pullItems":null})"},
        {R"({"action":"show","id":"1\"}, \"x\": \"2"})",
         R"({"action": "search", "search":"id:\"1\\\"}, \\\"x\\\": \\\"2\"","page":null,"pullItems":null})"},
        {R"({"action":"show"})", ""},
        {R"({"action":"show","id":null})", ""},
        {R"({"action":"show","id":{"a":1}})", ""},
        {R"({"action":"Show","id":1})", ""},
        {R"({"action":"pull","id":1})", ""},
        {R"({"action":7,"id":1})", ""},
        {R"({"action":["select"]})", ""},
        {R"({"id":1})", ""},
        {R"(null)", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.payload);
        Keys k;
        // There is no connect() before this, yet a request is expected: unlike a press, an
        // inspector message does not depend on a web-app connection.
        k.run(k.pull_item.send_to_plugin(
            event(EventKind::send_to_plugin, "com.vorn.streamdeck.pull-item", "K", c.payload),
            k.link));
        if (*c.request) {
            auto sent = k.requests();
            // ASSERT leaves the test here when nothing was sent, before sent[0] would read past
            // the end.
            ASSERT_EQ(sent.size(), 1u);
            EXPECT_EQ(sent[0], c.request);
            // The request stays one JSON object whose search text is exactly "id:" + the id.
            auto parsed = json::parse(sent[0]).as_object();
            // The four are action, search, page and pullItems; a fifth would mean that text from
            // the id had become a member of its own.
            EXPECT_EQ(parsed.size(), 4u);
            EXPECT_EQ(parsed.at("search").as_string(),
                      "id:" + json::serialize(json::parse(c.payload).at("id")));
        } else {
            EXPECT_EQ(k.requests(), std::vector<std::string>{});
        }
        // The inspector gets no OK mark or alert, whether or not a request went out.
        EXPECT_EQ(k.host_frames(), std::vector<std::string>{});
    }
}

// The table holds one context per kind of selection, "item" or "loadout". A later select replaces
// the earlier one of its kind and leaves the other alone, so after P1, L1, P2, L2 it holds P2 and
// L2. The web app is still asked each time, four requests in all.
TEST(KeyInspector, SelectRecordsTheLastKeyThatAskedForEachKind) {
    Keys k;
    auto select = [&](host::KeyAction& action, const char* context) {
        k.run(action.send_to_plugin(event(EventKind::send_to_plugin, std::string(action.uuid()),
                                          context, R"({"action":"select"})"),
                                    k.link));
    };
    select(k.pull_item, "P1");
    select(k.loadout, "L1");
    select(k.pull_item, "P2");
    select(k.loadout, "L2");
    EXPECT_EQ(k.requests(), (std::vector<std::string>{
                                R"({"action": "selection", "selection":"item"})",
                                R"({"action": "selection", "selection":"loadout"})",
                                R"({"action": "selection", "selection":"item"})",
                                R"({"action": "selection", "selection":"loadout"})",
                            }));
    EXPECT_EQ(k.host_frames(), std::vector<std::string>{});
    // The table can be read only under its lock, which must be awaited, hence the small coroutine.
    // The table is a parameter because a coroutine keeps its parameters in its own frame, while
    // captures stay in the lambda object.
    k.run([](shared::PendingSelections& table) -> asio::awaitable<void> {
        auto pending = co_await table.lock();
        EXPECT_EQ(pending->at("item"), "P2");
        EXPECT_EQ(pending->at("loadout"), "L2");
    }(k.state.pending_selections));
}

// The path starting with "@" is the subtle one: joined directly to the icon host, it would make
// that host the user part of the address and name a different server. It is treated like a missing
// icon.
TEST(PullItemDraw, SettingsWithoutAFetchableIconClearTheImageOnce) {
    // None of these reaches the network: no item, no icon, an icon path that forms no URL, or a
    // record that does not fit.
    const char* cases[] = {
        R"({})",
        R"(null)",
        R"({"icon":"/common/icon.png"})",
        R"({"item":"1"})",
        R"({"item":"1","icon":"@elsewhere.example/icon.png"})",
        R"({"item":"1","icon":17})",
        R"("text")",
    };
    for (const char* settings : cases) {
        SCOPED_TRACE(settings);
        Keys k;
        // The action name "a" plays no part: deliver calls the handler directly, with no lookup by
        // name.
        k.deliver(k.pull_item, event(EventKind::will_appear, "a", "K",
                                     std::string(R"({"settings":)") + settings + "}"));
        EXPECT_EQ(k.host_frames(), std::vector<std::string>{no_image("K")});
        k.deliver(k.pull_item, event(EventKind::did_receive_settings, "a", "K",
                                     std::string(R"({"settings":)") + settings + "}"));
        // The same settings arriving again clear the image again, once per event, not once in the
        // life of the key.
        EXPECT_EQ(k.host_frames(), std::vector<std::string>{no_image("K")});
    }
}

// Four keys cover the choices: A has settings without an item, B has none cached, C has settings
// that do not fit, and D belongs to the other kind. A and C are cleared in the order they were
// added, B is skipped, and D is not this action's to draw.
TEST(PullItemDraw, GlobalSettingsRedrawVisibleKeysAndSkipOnesWithoutCachedSettings) {
    Keys k;
    k.run([](host::DispatchLink link) -> asio::awaitable<void> {
        const std::string pull_item(actions::kinds::pull_item.uuid);
        // Adding a key takes the guard as proof that the lock on the key table is held, so it must
        // live until the last add.
        auto guard = co_await link.keys().lock();
        link.settings().store("A", json::parse(R"({"label":"no item"})"));
        link.keys().add(guard, pull_item, "A");
        link.keys().add(guard, pull_item, "B");  // no settings
        link.settings().store("C", json::parse(R"({"item":5})"));
        link.keys().add(guard, pull_item, "C");
        link.keys().add(guard, "com.vorn.streamdeck.loadout", "D");
    }(host::DispatchLink(k.link)));
    // The event names no action or context, since global settings belong to no single key; the
    // handler finds its keys in the table filled above.
    k.run(k.pull_item.did_receive_global_settings(
        event(EventKind::did_receive_global_settings, "", "", R"({"settings":{}})"), k.link));
    EXPECT_EQ(k.host_frames(), (std::vector<std::string>{no_image("A"), no_image("C")}));
    EXPECT_EQ(k.requests(), std::vector<std::string>{});
}

// --- Loadout ----------------------------------------------------------------------------------

TEST(LoadoutTitle, EverySpaceBecomesALineBreak) {
    struct Case {
        const char* label;
        const char* title;
    } cases[] = {
        {"Raid Boss Loadout", "Raid\nBoss\nLoadout"},
        {"Solo", "Solo"},
        {"", ""},
        {"two  spaces ", "two\n\nspaces\n"},
    };
    for (const auto& c : cases) EXPECT_EQ(actions::loadout_title(c.label), c.title) << c.label;
}

// The limit counts characters, not bytes. The two-byte é uses up one of max_text_chars, leaving
// room for max_text_chars - 1 of the x's, so the result is one byte longer than the limit.
TEST(LoadoutTitle, AHugeLabelIsCutToTheCharactersAKeyShows) {
    std::string label = "\xC3\xA9";  // é, two bytes: the cut never splits it
    // 1 << 20 is 1,048,576 characters, far more than a title needs, so the cut must take place.
    label += std::string(1 << 20, 'x');
    const std::string title = actions::loadout_title(label);
    EXPECT_EQ(title, "\xC3\xA9" + std::string(text::max_text_chars - 1, 'x'));
}

// The image command precedes the title in every case that has one. A title goes out when a label
// is set; a null or missing label sends none. An icon of the wrong type makes the whole record
// unusable, so even the good label "Solo" is not sent.
TEST(LoadoutDraw, ImageFirstThenTheLabelAsTitle) {
    struct Case {
        const char* settings;
        std::vector<std::string> frames;
    } cases[] = {
        {R"({})", {no_image("K")}},
        {R"(null)", {no_image("K")}},
        {R"({"label":null,"icon":null})", {no_image("K")}},
        {R"({"label":"Raid Boss Loadout"})", {no_image("K"), title("K", "Raid\nBoss\nLoadout")}},
        {R"({"label":"","icon":"no-slash.png"})", {no_image("K"), title("K", "")}},
        {R"({"label":"Solo","icon":5})", {no_image("K")}},  // does not fit: title kept
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.settings);
        Keys k;
        k.deliver(k.loadout, event(EventKind::will_appear, "a", "K",
                                   std::string(R"({"settings":)") + c.settings + "}"));
        EXPECT_EQ(k.host_frames(), c.frames);
    }
}

// A double press or a hold sends the loadout to "vault" in place of the configured character, and
// does so even if no character is set. A short press passes the character on, or null when there
// is none. A missing loadout, or a character that is not text, leads to the alert.
TEST(LoadoutPress, ShortLongAndDoublePressesNameTheirTarget) {
    enum class Press { release, double_release, hold };
    struct Case {
        const char* settings;
        Press press;
        const char* request;  // empty: alert, nothing sent
    } cases[] = {
        {R"({"loadout":"L7","character":"C1"})", Press::release,
         R"({"action": "loadout", "loadout":"L7","character":"C1"})"},
        {R"({"loadout":"L7"})", Press::release,
         R"({"action": "loadout", "loadout":"L7","character":null})"},
        {R"({"loadout":"L7","character":null})", Press::release,
         R"({"action": "loadout", "loadout":"L7","character":null})"},
        {R"({"loadout":"L7","character":"C1"})", Press::double_release,
         R"({"action": "loadout", "loadout":"L7","character":"vault"})"},
        {R"({"loadout":"L7","character":"C1"})", Press::hold,
         R"({"action": "loadout", "loadout":"L7","character":"vault"})"},
        {R"({"loadout":"L7"})", Press::hold,
         R"({"action": "loadout", "loadout":"L7","character":"vault"})"},
        {R"({"character":"C1"})", Press::release, ""},
        {R"({})", Press::hold, ""},
        {R"({"loadout":"L7","character":3})", Press::release, ""},
    };
    for (const bool connected : {true, false})
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.settings) + (connected ? " connected" : " no web app"));
            Keys k;
            if (connected) k.connect();
            // A hold is reported while the key is down, the two kinds of release once it is up.
            auto e = event(c.press == Press::hold ? EventKind::key_down : EventKind::key_up,
                           "com.vorn.streamdeck.loadout", "K",
                           std::string(R"({"settings":)") + c.settings + "}");
            // A double press is an ordinary key_up with this flag set, so it goes through the same
            // key_up handler as a single one.
            e.double_press = c.press == Press::double_release;
            if (c.press == Press::hold)
                k.run(k.loadout.long_press(e, 750.0f, k.link));
            else
                k.run(k.loadout.key_up(e, k.link));
            k.expect_sent_or_alerted(connected ? c.request : "");
        }
}

// Loadout keys have no "show" request, so even a well-formed one is ignored here. An action that
// is not text, or a payload without one, must also pass without an exception, which run would
// report as a failure.
TEST(LoadoutInspector, OnlySelectIsHandled) {
    for (const char* payload : {R"({"action":"show","id":1})", R"({"action":true})",
                                R"({"action":null})", R"({})", R"(null)"}) {
        SCOPED_TRACE(payload);
        Keys k;
        k.run(k.loadout.send_to_plugin(
            event(EventKind::send_to_plugin, "com.vorn.streamdeck.loadout", "K", payload), k.link));
        EXPECT_EQ(k.requests(), std::vector<std::string>{});
        EXPECT_EQ(k.host_frames(), std::vector<std::string>{});
    }
}

}  // namespace
