// The keys on dials end to end: the built executable against the fake host, a fake web-app
// client and a local HTTPS icon host. A dial's strip is what the host was sent for it: its layout,
// its trigger description and the items of every setFeedback, merged in order.
#include <gtest/gtest.h>
#include <unistd.h>

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "codec/image_decode.hpp"
#include "e2e/companion_fixture.hpp"
#include "faces/draw_caches.hpp"
#include "faces/item_tile.hpp"
#include "support/icon_server.hpp"
#include "support/image_samples.hpp"
#include "support/temp_dir.hpp"

namespace plugin::test {
namespace {

namespace json = boost::json;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

// What drawing keeps, made for this program as the plugin makes its own at start.
plugin::faces::DrawCaches drawing;

// The shipped frames are read relative to the working directory, as the plugin does.
class InPluginFolder : public ::testing::Environment {
public:
    void SetUp() override {
        ASSERT_EQ(::chdir(PluginProcess::plugin_dir().c_str()), 0) << PluginProcess::plugin_dir();
    }
};
[[maybe_unused]] const auto* const in_plugin_folder =
    ::testing::AddGlobalTestEnvironment(new InPluginFolder);

std::string uuid(std::string_view kind) {
    return "com.vorn.streamdeck." + std::string(kind);
}

const std::string& icon_png() {
    static const std::string bytes = png_bytes(quadrant_icon(96));
    return bytes;
}

// The summary the web app would have stored.
json::object summary() {
    return json::parse(R"({
        "vault": {"vault": 1234567, "glimmer": 250000, "shards": 12, "brightDust": 4500},
        "maxPower": {"total": "1810", "base": "1800", "artifact": 10},
        "metrics": {"vanguard": 1, "gambit": 2, "crucible": 3, "trials": 4, "ironBanner": 5,
                    "gunsmith": 6, "triumphs": 7, "triumphsActive": 8, "battlePass": 9,
                    "artifactIcon": "/icon.png"},
        "postmaster": {"total": 7, "ascendantShards": 1, "enhancementPrisms": 2, "spoils": 3},
        "farmingMode": true
    })")
        .as_object();
}

json::object with(json::object document, std::string_view member, std::string_view changes) {
    const json::value parsed = json::parse(changes);
    for (const auto& change : parsed.as_object()) {
        document[member].as_object()[change.key()] = change.value();
    }
    return document;
}

// The manifest's entry of the kind `kind`.
json::object manifest_entry(std::string_view kind) {
    std::ifstream in(PluginProcess::plugin_dir() / "manifest.json");
    const auto manifest = json::parse(std::string(std::istreambuf_iterator<char>(in), {}));
    for (const auto& action : manifest.at("Actions").as_array()) {
        if (action.at("UUID") == json::value(uuid(kind))) return action.as_object();
    }
    ADD_FAILURE() << "no " << kind << " in the manifest";
    return {};
}

// The item keys of the layout the manifest gives the kind.
std::set<std::string> layout_keys(std::string_view kind) {
    const std::string layout(manifest_entry(kind).at("Encoder").at("layout").as_string());
    std::ifstream in(PluginProcess::plugin_dir() / layout);
    const json::value file = json::parse(std::string(std::istreambuf_iterator<char>(in), {}));
    std::set<std::string> keys;
    for (const auto& item : file.at("items").as_array()) keys.emplace(item.at("key").as_string());
    return keys;
}

// The picture of a data URL, decoded; none when it is none.
std::optional<raster::Image> picture(const json::value& url) {
    const auto* text = url.if_string();
    const std::string prefix = "data:image/png;base64,";
    if (!text || !text->starts_with(prefix)) return std::nullopt;
    return codec::decode_image(base64_decode(std::string(text->subview(prefix.size()))));
}

class DialKeys : public CompanionTest {
protected:
    DialKeys() { icons.set_route("/icon.png", IconRoute::ok(icon_png())); }

    // Starts the plugin in a folder of its own with the icon host, the host's language
    // `language`, and `stored` as the global settings, and connects the web app.
    void start_dials(json::object stored = summary(), std::string language = "en",
                     Environment extra = {}) {
        ca.write_certificate(dir / "ca.pem");
        link_plugin_folder(folder);
        Environment env = {
            {"VORN_COMPANION_PORT", std::to_string(port)},
            {"VORN_APP_URL", app_url},
            {"VORN_APP_BETA_URL", beta_url},
            {"VORN_ICON_HOST", icons.base_url()},
            {"SSL_CERT_FILE", (dir / "ca.pem").string()},
        };
        for (auto& [name, value] : extra) env[name] = value;
        auto args = PluginProcess::host_args(host.port());
        args.back() =
            R"({"application":{"language":")" + language +
            R"(","platform":"linux","version":"6.9"},"plugin":{"uuid":"com.vorn.streamdeck","version":"0.1.0"},"devices":[{"id":"DEVICE1","type":7,"size":{"columns":4,"rows":2}}]})";
        plugin = &launch(args, env, folder);
        ASSERT_TRUE(host.wait_connected());
        ASSERT_TRUE(host.wait_for_event("getGlobalSettings"));
        load_global_settings(stored);
        web = connect("/web");
        sync({web.get()});
    }

    void appear(std::string_view kind, std::string_view context,
                json::value settings = json::object{}) {
        host.send(host_event::dial_event("willAppear", uuid(kind), context, std::move(settings)));
    }
    void turn(std::string_view kind, std::string_view context, int ticks,
              json::value settings = json::object{}) {
        host.send(host_event::dial_event("dialRotate", uuid(kind), context, std::move(settings),
                                         {{"ticks", ticks}, {"pressed", false}}));
    }
    void push(std::string_view kind, std::string_view context,
              json::value settings = json::object{}) {
        host.send(host_event::dial_event("dialDown", uuid(kind), context, settings));
        host.send(host_event::dial_event("dialUp", uuid(kind), context, settings));
    }
    void touch(std::string_view kind, std::string_view context, bool hold,
               json::value settings = json::object{}) {
        host.send(host_event::dial_event("touchTap", uuid(kind), context, std::move(settings),
                                         {{"tapPos", json::array{40, 50}}, {"hold", hold}}));
    }

    // The frames the host got for `context`, parsed, in order.
    std::vector<json::object> frames_of(std::string_view context) const {
        std::vector<json::object> found;
        for (const auto& text : host.frames()) {
            auto v = json::parse(text);
            const auto* c = v.as_object().if_contains("context");
            if (c && *c == json::value(context)) found.push_back(std::move(v.as_object()));
        }
        return found;
    }
    // The payloads of the setFeedback of `context` so far.
    std::vector<json::object> feedback_of(std::string_view context) const {
        std::vector<json::object> found;
        for (auto& frame : frames_of(context)) {
            if (frame.at("event") == "setFeedback") {
                found.push_back(std::move(frame.at("payload").as_object()));
            }
        }
        return found;
    }
    // What the strip of `context` shows: every setFeedback's items merged in order.
    json::object strip(std::string_view context) const {
        json::object shown;
        for (const auto& items : feedback_of(context)) {
            for (const auto& item : items) shown[item.key()] = item.value();
        }
        return shown;
    }
    // Waits until the strip of `context` shows `expected` (those items, whatever the others).
    bool shows(std::string_view context, std::string_view expected) {
        const auto wanted = json::parse(expected).as_object();
        const bool done = wait_until([&] {
            const auto now = strip(context);
            for (const auto& item : wanted) {
                const auto* value = now.if_contains(item.key());
                if (!value || *value != item.value()) return false;
            }
            return true;
        });
        EXPECT_TRUE(done) << context << " shows " << json::serialize(strip(context)) << ", not "
                          << expected;
        return done;
    }
    // The host stores what the plugin wrote and answers with didReceiveSettings.
    json::value echo_settings(std::string_view kind, std::string_view context) {
        auto written = next_settings_write(context);
        host.send(host_event::did_receive_settings(uuid(kind), context, written));
        return written;
    }
    std::size_t count(std::string_view event, std::string_view context) const {
        std::size_t n = 0;
        for (const auto& frame : frames_of(context)) n += frame.at("event") == json::value(event);
        return n;
    }
    json::value next_request() {
        auto frame = web->next_frame();
        EXPECT_TRUE(frame) << "no request";
        return frame ? json::parse(*frame) : json::value();
    }
    void expect_no_more_requests() { EXPECT_EQ(sync({web.get()}), std::vector<std::string>{}); }

    TestCa ca;
    IconServer icons{ca};
    TempDir dir;
    const fs::path folder = dir / "plugin";
    std::unique_ptr<FakeWebApp> web;
};

// A dial that appears gets its kind's layout, then what its push does, then its strip: the
// figure the key would show and the key's background as its picture, every item one of its
// layout's.
TEST_F(DialKeys, ADialThatAppearsGetsItsLayoutThenTheFigureTheKeyShows) {
    struct Case {
        const char* kind;
        const char* settings;
        const char* shown;
    };
    const Case cases[] = {
        {"vault", R"({})", R"({"value":"1,234,567","detail":""})"},
        {"vault", R"({"item":"dust"})", R"({"value":"4,500"})"},
        {"power", R"({})", R"({"value":"1810","detail":"1800 +10"})"},
        {"power", R"({"powerType":"artifact"})", R"({"value":"10","detail":""})"},
        {"metrics", R"({"metric":"gunsmith"})", R"({"value":"6"})"},
        {"metrics", R"({"metric":"battlePass"})", R"({"value":"9"})"},
        {"postmaster", R"({})", R"({"value":"34%","full":7})"},
        {"postmaster", R"({"postmasterItem":"spoils"})", R"({"value":"3","full":7})"},
        {"farming-mode", R"({})", R"({"value":"On"})"},
    };
    start_dials();
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.kind) + " " + c.settings);
        const std::string context = "D" + std::to_string(n++);
        appear(c.kind, context, json::parse(c.settings));
        ASSERT_TRUE(shows(context, c.shown));
        const auto frames = frames_of(context);
        ASSERT_GE(frames.size(), 3u);
        const json::object entry = manifest_entry(c.kind);
        EXPECT_EQ(frames[0].at("event"), "setFeedbackLayout");
        EXPECT_EQ(frames[0].at("payload").at("layout"), entry.at("Encoder").at("layout"));
        EXPECT_EQ(frames[1].at("event"), "setTriggerDescription");
        const auto shown = strip(context);
        const auto keys = layout_keys(c.kind);
        for (const auto& item : shown) EXPECT_TRUE(keys.contains(item.key())) << item.key();
        const auto icon = picture(shown.at("icon"));
        ASSERT_TRUE(icon);
        EXPECT_EQ(icon->width(), 96);
        EXPECT_EQ(icon->height(), 96);
        for (const auto& frame : frames) {
            EXPECT_NE(frame.at("event"), "setImage");
            EXPECT_NE(frame.at("event"), "setState");
        }
    }
    // The English of the manifest, every member written.
    EXPECT_EQ(
        frames_of("D0")[1].at("payload"),
        json::parse(R"({"rotate":"Show another count","push":"","touch":"","longTouch":""})"));
}

// The strip follows every update, and only the items that changed go out.
TEST_F(DialKeys, AnUpdateSendsOnlyTheItemsThatChanged) {
    start_dials();
    appear("vault", "V");
    appear("power", "P", json::object{{"powerType", "total"}});
    ASSERT_TRUE(shows("V", R"({"value":"1,234,567"})"));
    ASSERT_TRUE(shows("P", R"({"value":"1810"})"));
    const auto before = feedback_of("P").size();

    load_global_settings(with(summary(), "vault", R"({"vault": 1234568})"));
    ASSERT_TRUE(shows("V", R"({"value":"1,234,568"})"));
    EXPECT_EQ(feedback_of("V").back(), json::parse(R"({"value":"1,234,568"})"));

    load_global_settings(with(with(summary(), "vault", R"({"vault": 1234568})"), "maxPower",
                              R"({"total": "1811"})"));
    ASSERT_TRUE(shows("P", R"({"value":"1811"})"));
    // The vault's echo changed nothing of the power dial; this one its figure alone.
    EXPECT_EQ(feedback_of("P").size(), before + 1);
    EXPECT_EQ(feedback_of("P").back(), json::parse(R"({"value":"1811"})"));
}

// A turn writes the key's settings as its settings page writes them (the member the page shows,
// the others as they were) and the strip follows at once, before the host's answer.
TEST_F(DialKeys, ATurnWritesTheSettingsAsThePageDoesAndTheStripFollows) {
    struct Turn {
        int ticks;
        const char* written;
        const char* shown;
    };
    struct Case {
        const char* kind;
        const char* settings;
        std::vector<Turn> turns;
    };
    const std::vector<Case> cases = {
        {"vault",
         R"({"other":1})",
         {{1, R"({"other":1,"item":"glimmer"})", R"({"value":"250,000"})"},
          {1, R"({"other":1,"item":"brightDust"})", R"({"value":"4,500"})"},
          {-3, R"({"other":1,"item":"shards"})", R"({"value":"12"})"}}},
        {"power",
         R"({})",
         {{-1, R"({"powerType":"artifact"})", R"({"value":"10","detail":""})"},
          {2, R"({"powerType":"total"})", R"({"value":"1810"})"}}},
        {"metrics",
         R"({"metric":"nonsense"})",
         {{4, R"({"metric":"ironBanner"})", R"({"value":"5"})"},
          {6, R"({"metric":"gambit"})", R"({"value":"2"})"}}},
        {"postmaster",
         R"({"style":"count","collectPostmaster":true,"postmasterItem":""})",
         {{1, R"({"style":"count","collectPostmaster":true,"postmasterItem":"spoils"})",
           R"({"value":"3"})"},
          {-1, R"({"style":"count","collectPostmaster":true,"postmasterItem":""})",
           R"({"value":"7"})"}}},
        {"postmaster",
         R"({"style":"other","collectPostmaster":"yes"})",
         {{3,
           R"({"style":"percentage","collectPostmaster":false,"postmasterItem":"enhancementPrisms"})",
           R"({"value":"2"})"}}},
    };
    start_dials();
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.kind) + " " + c.settings);
        const std::string context = "T" + std::to_string(n++);
        appear(c.kind, context, json::parse(c.settings));
        // A metric the page does not offer shows nothing, on a key as on a dial; the page shows
        // its default for it, from which the dial turns.
        ASSERT_TRUE(host.wait_for_event("setFeedbackLayout", context));
        for (const auto& t : c.turns) {
            turn(c.kind, context, t.ticks);
            EXPECT_EQ(next_settings_write(context), json::parse(t.written));
            EXPECT_TRUE(shows(context, t.shown));
        }
    }
    // The postmaster's push collects only while it shows the postmaster itself.
    const auto described = [&](std::string_view context) {
        json::value last;
        for (const auto& frame : frames_of(context)) {
            if (frame.at("event") == "setTriggerDescription") last = frame.at("payload");
        }
        return last;
    };
    EXPECT_EQ(described("T3").at("push"), "Collect the postmaster");
    EXPECT_EQ(described("T4").at("push"), "");
    expect_no_more_requests();
}

// A push or a touch does what a press of the key does, a long touch what holding it does; a
// push that fails shows the alert, and a dial never gets the OK mark.
TEST_F(DialKeys, PushAndTouchDoWhatAPressDoesAndAFailedPushShowsTheAlert) {
    enum Gesture { pushed, touched, held };
    struct Case {
        const char* kind;
        const char* settings;
        Gesture gesture;
        const char* request;  // null: none
        bool alert;
    };
    const Case cases[] = {
        {"refresh", R"({})", pushed, R"({"action": "refresh"})", false},
        {"refresh", R"({})", touched, R"({"action": "refresh"})", false},
        {"power", R"({})", pushed, R"({"action": "maxPower"})", false},
        {"postmaster", R"({"postmasterItem":"","collectPostmaster":true})", touched,
         R"({"action": "collectPostmaster"})", false},
        {"farming-mode", R"({})", pushed, R"({"action": "farmingMode"})", false},
        {"farming-mode", R"({})", touched, R"({"action": "farmingMode"})", false},
        {"randomize", R"({"weaponsOnly":true})", pushed,
         R"({"action": "randomize", "weaponsOnly":true})", false},
        {"search", R"({"search":"is:x"})", touched,
         R"({"action": "search", "search":"is:x","page":null,"pullItems":null})", false},
        {"search", R"({})", pushed, nullptr, true},
        {"pull-item", R"({"item":"I1"})", pushed,
         R"({"action": "pullItem", "item":"I1","context":"PULL","equip":false})", false},
        {"pull-item", R"({"item":"I1"})", held,
         R"({"action": "pullItem", "item":"I1","context":"PULL","equip":true})", false},
        {"pull-item", R"({})", touched, nullptr, true},
        {"loadout", R"({"loadout":"L1","character":"C1"})", pushed,
         R"({"action": "loadout", "loadout":"L1","character":"C1"})", false},
        {"loadout", R"({"loadout":"L1","character":"C1"})", held,
         R"({"action": "loadout", "loadout":"L1","character":"vault"})", false},
        {"loadout", R"({})", pushed, nullptr, true},
        {"vault", R"({})", pushed, nullptr, false},
        {"metrics", R"({})", touched, nullptr, false},
    };
    start_dials();
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.kind) + " " + c.settings + " " + std::to_string(c.gesture));
        // The pull-item request names its key: every pull-item case is the same dial.
        const std::string context =
            std::string(c.kind) == "pull-item" ? "PULL" : "G" + std::to_string(n++);
        const auto settings = json::parse(c.settings);
        appear(c.kind, context, settings);
        ASSERT_TRUE(host.wait_for_event("setFeedbackLayout", context));
        const auto alerts = count("showAlert", context);
        if (c.gesture == pushed) push(c.kind, context, settings);
        if (c.gesture != pushed) touch(c.kind, context, c.gesture == held, settings);
        if (c.request) {
            EXPECT_EQ(next_request(), json::parse(c.request));
        }
        if (c.alert) {
            EXPECT_TRUE(wait_until([&] { return count("showAlert", context) == alerts + 1; }));
        }
        expect_no_more_requests();
    }
    // The sync presses of the search key excepted, which is a key.
    for (const auto& frame : host.frames()) {
        if (frame.find("\"SYNC\"") == std::string::npos) {
            EXPECT_EQ(frame.find("\"showOk\""), std::string::npos) << frame;
        }
    }
    EXPECT_TRUE(plugin->running());
}

TEST_F(DialKeys, AnAppDialWhoseOpenerCannotStartShowsTheAlert) {
    start_dials(summary(), "en", {{"VORN_OPEN_COMMAND", (dir / "no-such-opener").string()}});
    appear("app", "A");
    ASSERT_TRUE(host.wait_for_event("setFeedbackLayout", "A"));
    push("app", "A");
    EXPECT_TRUE(host.wait_for_event("showAlert", "A"));
    touch("app", "A", false);
    EXPECT_TRUE(host.wait_for_event("showAlert", "A"));
    // Its picture is in its layout: nothing of the strip is sent.
    EXPECT_EQ(count("setFeedback", "A"), 0u);
    EXPECT_EQ(count("showOk", "A"), 0u);
}

// The picked item's tile or the loadout's icon, as on the key, and its name; without a pick the
// kind's own picture.
TEST_F(DialKeys, PickedItemsAndLoadoutsShowTheirTileAndName) {
    start_dials(json::object{{"grayscale", false}});
    appear("pull-item", "P",
           json::parse(R"({"item":"I1","icon":"/icon.png","label":"Ace","inventory":true})"));
    appear("loadout", "L",
           json::parse(R"({"loadout":"L1","icon":"/icon.png","label":"Raid set"})"));
    appear("loadout", "E");
    faces::ItemTile tile;
    tile.icon = icon_png();
    tile.at_hand = true;
    ASSERT_TRUE(shows(
        "P", json::serialize(json::object{{"icon", *tile.compose(drawing)}, {"name", "Ace"}})));
    ASSERT_TRUE(shows("L", json::serialize(json::object{
                               {"icon", *faces::LoadoutTile{icon_png()}.compose(drawing)},
                               {"name", "Raid set"}})));
    ASSERT_TRUE(shows("E", R"({"name":""})"));
    EXPECT_TRUE(picture(strip("E").at("icon")));
    EXPECT_EQ(count("setTitle", "L"), 0u);
}

// Forty turns in a second each write the settings, but the strip gets a few setFeedback, the
// last showing where the turns ended.
TEST_F(DialKeys, ABurstOfFortyTurnsInASecondIsAFewSetFeedbackEndingWithTheLastFigure) {
    start_dials();
    appear("metrics", "M");
    ASSERT_TRUE(shows("M", R"({"value":"1"})"));
    const auto before = feedback_of("M").size();
    for (int i = 0; i < 40; ++i) {
        turn("metrics", "M", 1);
        std::this_thread::sleep_for(25ms);
    }
    // Forty of the nine metrics on from the first: the fifth, iron banner.
    ASSERT_TRUE(shows("M", R"({"value":"5"})"));
    std::this_thread::sleep_for(300ms);
    const auto sent = feedback_of("M").size() - before;
    // About ten a second: a generous bound for a slow machine, far below one a turn.
    EXPECT_LE(sent, 20u);
    EXPECT_GE(sent, 2u);
    EXPECT_EQ(strip("M").at("value"), "5");
    std::size_t writes = 0;
    json::value last;
    for (const auto& frame : frames_of("M")) {
        if (frame.at("event") != "setSettings") continue;
        ++writes;
        last = frame.at("payload");
    }
    EXPECT_GE(writes, 1u);
    EXPECT_EQ(last, json::parse(R"({"metric":"ironBanner"})"));
}

// The dials' texts come in the host's language, from the language file it reads.
TEST_F(DialKeys, TheDialsTextsAreInTheHostsLanguage) {
    start_dials(summary(), "de");
    appear("farming-mode", "F");
    appear("pull-item", "P");
    ASSERT_TRUE(shows("F", R"({"value":"An"})"));
    ASSERT_TRUE(host.wait_for_event("setTriggerDescription", "P"));
    const auto frames = frames_of("P");
    EXPECT_EQ(frames[1].at("payload"),
              json::parse(R"({"rotate":"","push":"Gegenstand holen","touch":"Gegenstand holen",
                              "longTouch":"Gegenstand ausrüsten"})"));
}

}  // namespace
}  // namespace plugin::test
