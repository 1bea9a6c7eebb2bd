// The display keys driven through the built executable: the fake host shows keys and sends the
// global settings the companion server would have stored; the images that come back are
// compared with goldens composed from the shipped artwork.
#include <gtest/gtest.h>

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "codec/image_decode.hpp"
#include "e2e/plugin_fixture.hpp"
#include "support/fake_host.hpp"
#include "support/fake_web_app.hpp"
#include "support/golden.hpp"
#include "support/icon_server.hpp"
#include "support/image_samples.hpp"
#include "support/plugin_process.hpp"
#include "support/temp_dir.hpp"

namespace json = boost::json;
namespace fs = std::filesystem;
using namespace plugin::test;

namespace {

constexpr std::string_view vault = "com.vorn.streamdeck.vault";
constexpr std::string_view postmaster = "com.vorn.streamdeck.postmaster";
constexpr std::string_view power = "com.vorn.streamdeck.power";
constexpr std::string_view metrics = "com.vorn.streamdeck.metrics";
constexpr std::string_view farming = "com.vorn.streamdeck.farming-mode";

json::value parse(std::string_view text) {
    return json::parse(text);
}

// The plugin in a folder of its own: links to every shipped file, and an empty icon cache.
class DisplayKeys : public PluginTest {
protected:
    void start(Environment env = {}) {
        link_plugin_folder(folder_.path());
        env["VORN_COMPANION_PORT"] = std::to_string(companion_port_);
        plugin_ = &launch(PluginProcess::host_args(host_.port()), std::move(env), folder_.path());
        ASSERT_TRUE(host_.wait_connected());
        ASSERT_TRUE(host_.wait_for_event("getGlobalSettings"));
    }

    // Connects a web app (after an empty stored document, which the companion server waits for)
    // and returns once the keys see it: a refresh press shows OK. The keys drawn from then on
    // show live figures, without the away mark.
    void go_live() {
        global("{}");
        web_ = std::make_unique<FakeWebApp>(companion_port_);
        ASSERT_TRUE(web_->connect());
        ASSERT_TRUE(wait_until([&] {
            host_.send(host_event::key_down("com.vorn.streamdeck.refresh", "LINK"));
            host_.send(host_event::key_up("com.vorn.streamdeck.refresh", "LINK"));
            return host_.wait_for_event("showOk", "LINK", std::chrono::milliseconds(200))
                .has_value();
        }));
    }

    void appear(std::string_view action, std::string_view context,
                json::value settings = json::object{}) {
        host_.send(host_event::will_appear(action, context, std::move(settings)));
    }
    void global(std::string_view settings) {
        host_.send(host_event::did_receive_global_settings(parse(settings)));
    }

    // The image of a setImage frame, decoded; fails the test when it is no 144-pixel PNG.
    std::optional<plugin::raster::Image> decoded_image(const json::value& frame) {
        const std::string url(frame.at("payload").at("image").as_string());
        const std::string prefix = "data:image/png;base64,";
        EXPECT_EQ(url.substr(0, prefix.size()), prefix);
        auto decoded = plugin::codec::decode_image(base64_decode(url.substr(prefix.size())));
        EXPECT_TRUE(decoded);
        if (decoded) {
            EXPECT_EQ(decoded->width(), 144);
            EXPECT_EQ(decoded->height(), 144);
        }
        return decoded;
    }

    // The setImage frames sent so far for `context`, in order.
    std::vector<json::value> images_of(std::string_view context) const {
        std::vector<json::value> images;
        for (const auto& text : host_.frames()) {
            auto v = json::parse(text);
            const auto* e = v.as_object().if_contains("event");
            const auto* c = v.as_object().if_contains("context");
            if (e && c && *e == "setImage" && *c == json::string(context))
                images.push_back(std::move(v));
        }
        return images;
    }

    // Takes the images sent for `context` after those taken before, until one matches the
    // golden. Events are handled at once, so a handler of an earlier event may draw data that
    // came after it, and that image may come after the one the test waited for then: older
    // images can come first. Keys are drawn in any order (a key waiting for its icon comes back
    // later), so the images of other keys are not taken. Fails with the last image's difference
    // when none matches.
    void expect_image(std::string_view context, const std::string& golden) {
        SCOPED_TRACE(golden);
        std::size_t& taken = taken_[std::string(context)];
        std::optional<plugin::raster::Image> last;
        const bool found = wait_until([&] {
            const auto images = images_of(context);
            while (taken < images.size()) {
                last = decoded_image(images[taken++]);
                if (last && plugin::test::matches_golden(last->surface(), golden)) return true;
            }
            return false;
        });
        if (found) return;
        if (last)
            expect_matches_golden(last->surface(), golden);
        else
            ADD_FAILURE() << "no image for " << context;
    }

    // How many of the images sent so far for `context` match `golden`, before the first that
    // matches `until` (all of them when none does); and how many there are in that stretch.
    std::pair<std::size_t, std::size_t> images_matching(std::string_view context,
                                                        const std::string& golden,
                                                        const std::string& until = {}) {
        std::size_t matching = 0, all = 0;
        for (const auto& frame : images_of(context)) {
            const auto image = decoded_image(frame);
            if (!image) continue;
            if (!until.empty() && plugin::test::matches_golden(image->surface(), until)) break;
            ++all;
            if (plugin::test::matches_golden(image->surface(), golden)) ++matching;
        }
        return {matching, all};
    }

    // Frames of `event` sent so far for `context`.
    std::size_t count(std::string_view event, std::string_view context) const {
        std::size_t n = 0;
        for (const auto& text : host_.frames()) {
            const auto v = json::parse(text);
            const auto* e = v.as_object().if_contains("event");
            const auto* c = v.as_object().if_contains("context");
            if (e && c && e->is_string() && c->is_string() && e->get_string() == event &&
                c->get_string() == context) {
                ++n;
            }
        }
        return n;
    }

    // The plugin is still running, and still answers: a new vault key is drawn.
    void expect_still_serving() {
        ASSERT_TRUE(plugin_->running()) << plugin_->err();
        global(R"({"vault":{"vault":5,"glimmer":0,"shards":0,"brightDust":0}})");
        appear(vault, "ALIVE");
        EXPECT_TRUE(host_.wait_for_event("setImage", "ALIVE"));
        EXPECT_EQ(plugin_->err(), "");
    }

    TempDir folder_;
    FakeHost host_;
    const unsigned short companion_port_ = free_port();
    std::unique_ptr<FakeWebApp> web_;
    PluginProcess* plugin_ = nullptr;
    std::map<std::string, std::size_t> taken_;  // images taken by expect_image, per key
};

constexpr const char* vault_data =
    R"({"vault":{"vault":1234567,"glimmer":0,"shards":-1234,"brightDust":999,"x":"ignored"},
        "farmingMode":true})";

// Handlers of different events run at once, and one event reaches the actions one after another
// in the registry's order, farming mode after vault and metrics, power after postmaster. A key of
// a later action seen answering an event means the event has passed the earlier actions; their
// keys may still be drawn by another event's task, so what a test checks of them it waits for.
TEST_F(DisplayKeys, VaultKeysFollowTheGlobalSettings) {
    start();
    go_live();
    appear(farming, "SENTINEL");
    const auto settle = [&] { ASSERT_TRUE(host_.wait_for_event("setState", "SENTINEL")); };
    // Keys that cannot draw come first: the action draws its keys in order of appearance, so
    // once the last key's image is here the earlier ones have been handled.
    appear(vault, "UNKNOWN", parse(R"({"item":"gold"})"));
    appear(vault, "WRONG-TYPE", parse(R"({"item":3})"));
    appear(vault, "DEFAULT");
    appear(vault, "NULL-ITEM", parse(R"({"item":null})"));
    appear(vault, "DUST", parse(R"({"item":"dust"})"));
    appear(vault, "BRIGHT", parse(R"({"item":"brightDust"})"));
    appear(vault, "GLIMMER", parse(R"({"item":"glimmer"})"));
    appear(vault, "SHARDS", parse(R"({"item":"shards"})"));
    global(vault_data);
    expect_image("DEFAULT", "vault_default");
    expect_image("NULL-ITEM", "vault_default");
    expect_image("DUST", "vault_dust");
    expect_image("BRIGHT", "vault_bright_dust");
    expect_image("GLIMMER", "vault_glimmer");
    expect_image("SHARDS", "vault_shards");
    settle();
    for (const char* none : {"UNKNOWN", "WRONG-TYPE"}) EXPECT_EQ(count("setImage", none), 0u);

    // Another member changing redraws every visible vault key, numbers unchanged.
    global(R"({"other":true})");
    expect_image("DEFAULT", "vault_default");
    expect_image("SHARDS", "vault_shards");
    settle();

    // A record that does not fit draws nothing; the keys keep their images: until the next
    // figures, every image of the key is one of the first figures (a key that appeared while
    // they arrived may have drawn them once more).
    for (const char* bad : {
             R"({"vault":{"vault":1,"glimmer":2,"shards":3}})",
             R"({"vault":{"vault":2147483648,"glimmer":2,"shards":3,"brightDust":4}})",
             R"({"vault":{"vault":1.5,"glimmer":2,"shards":3,"brightDust":4}})",
             R"({"vault":"many"})",
             R"({"vault":null})",
         }) {
        global(bad);
        settle();
    }
    global(R"({"vault":{"vault":0,"glimmer":0,"shards":0,"brightDust":0}})");
    expect_image("DEFAULT", "vault_zero");
    const auto [kept, before_zero] = images_matching("DEFAULT", "vault_default", "vault_zero");
    EXPECT_EQ(kept, before_zero);
    EXPECT_GE(before_zero, 2u);

    // Presses do nothing.
    host_.send(host_event::key_down(vault, "DEFAULT"));
    host_.send(host_event::key_up(vault, "DEFAULT"));
    expect_still_serving();
    EXPECT_EQ(count("showOk", "DEFAULT") + count("showAlert", "DEFAULT"), 0u);
}

TEST_F(DisplayKeys, KeysWithoutDataStayUntouched) {
    start();
    appear(vault, "V");
    appear(postmaster, "P");
    appear(power, "W");
    appear(metrics, "M");
    appear(farming, "F");
    global(R"({"other":1})");
    global(R"({"farmingMode":false})");
    auto state = host_.wait_for_event("setState", "F");
    ASSERT_TRUE(state);
    EXPECT_EQ(state->at("payload").at("state"), 0);
    EXPECT_EQ(count("setImage", "V") + count("setImage", "M"), 0u);
    host_.send(host_event::did_receive_settings(postmaster, "P", json::object{}));
    expect_still_serving();
    for (const char* key : {"P", "W", "M"}) EXPECT_EQ(count("setImage", key), 0u) << key;
}

TEST_F(DisplayKeys, PostmasterPercentagesStylesAndItems) {
    start();
    go_live();
    global(R"({"postmaster":{"total":7,"ascendantShards":2,"enhancementPrisms":3,"spoils":4}})");
    // Items that name no file, or could leave the folder, draw nothing and stop nothing.
    for (const char* item : {"noSuchItem", "../vault/Vault", "..", "a\\b", "/etc/passwd"}) {
        json::object settings{{"postmasterItem", item}};
        appear(postmaster, std::string("BAD-") + item, settings);
    }
    appear(postmaster, "WRONG-TYPE", parse(R"({"style":5})"));
    appear(postmaster, "PERCENT");
    expect_image("PERCENT", "postmaster_percent_7");
    appear(postmaster, "COUNT", parse(R"({"style":"count"})"));
    expect_image("COUNT", "postmaster_count_7");
    appear(postmaster, "SPOILS", parse(R"({"postmasterItem":"spoils","style":"percentage"})"));
    expect_image("SPOILS", "postmaster_spoils");
    appear(postmaster, "SHARDS", parse(R"({"postmasterItem":"ascendantShards"})"));
    expect_image("SHARDS", "postmaster_shards");
    appear(postmaster, "PRISMS", parse(R"({"postmasterItem":"enhancementPrisms"})"));
    expect_image("PRISMS", "postmaster_prisms");
    appear(postmaster, "NAMED", parse(R"({"postmasterItem":"postmaster"})"));
    expect_image("NAMED", "postmaster_named_count_7");

    for (const auto& [total, golden] :
         std::vector<std::pair<int, std::string>>{{0, "postmaster_percent_0"},
                                                  {1, "postmaster_percent_1"},
                                                  {20, "postmaster_percent_20"},
                                                  {21, "postmaster_percent_21"},
                                                  {42, "postmaster_percent_42"}}) {
        global(R"({"postmaster":{"total":)" + std::to_string(total) +
               R"(,"ascendantShards":2,"enhancementPrisms":3,"spoils":4}})");
        expect_image("PERCENT", golden);
    }
    // A settings change redraws from the settings cache.
    host_.send(host_event::did_receive_settings(postmaster, "PERCENT", parse(R"({"style":"n"})")));
    expect_image("PERCENT", "postmaster_count_42");
    for (const auto& frame : host_.frames()) {
        EXPECT_EQ(frame.find("\"BAD-"), std::string::npos) << frame;
        EXPECT_EQ(frame.find("\"WRONG-TYPE\""), std::string::npos) << frame;
    }
    expect_still_serving();

    // Collection: only an empty, present item with collectPostmaster true shows OK.
    const std::pair<const char*, bool> presses[] = {
        {R"({"postmasterItem":"","collectPostmaster":true})", true},
        {R"({"collectPostmaster":true})", false},
        {R"({"postmasterItem":"","collectPostmaster":false})", false},
        {R"({"postmasterItem":""})", false},
        {R"({"postmasterItem":"spoils","collectPostmaster":true})", false},
        {R"({"postmasterItem":"","collectPostmaster":"yes"})", false},
    };
    for (std::size_t i = 0; i < std::size(presses); ++i) {
        auto frame = host_event::key_down(postmaster, "PRESS" + std::to_string(i));
        frame.as_object()["payload"].as_object()["settings"] = parse(presses[i].first);
        host_.send(frame);
    }
    // A final collecting press marks the end of the presses above.
    auto last = host_event::key_down(postmaster, "PRESS-LAST");
    last.as_object()["payload"].as_object()["settings"] = parse(presses[0].first);
    host_.send(last);
    ASSERT_TRUE(host_.wait_for_event("showOk", "PRESS-LAST"));
    for (std::size_t i = 0; i < std::size(presses); ++i) {
        EXPECT_EQ(count("showOk", "PRESS" + std::to_string(i)), presses[i].second ? 1u : 0u)
            << presses[i].first;
    }
}

TEST_F(DisplayKeys, PowerViews) {
    start();
    go_live();
    appear(power, "UNKNOWN", parse(R"({"powerType":"max"})"));
    appear(power, "ALL");
    appear(power, "TOTAL", parse(R"({"powerType":"total"})"));
    appear(power, "BASE", parse(R"({"powerType":"base"})"));
    appear(power, "ARTIFACT", parse(R"({"powerType":"artifact"})"));
    global(R"({"maxPower":{"total":"1810","base":"1800","artifact":10}})");
    expect_image("ALL", "power_all");
    expect_image("TOTAL", "power_total");
    expect_image("BASE", "power_base");
    expect_image("ARTIFACT", "power_artifact");

    global(R"({"maxPower":{"total":"1810.5","base":"1800","artifact":-3}})");
    expect_image("TOTAL", "power_total_fraction");
    expect_image("ARTIFACT", "power_artifact_negative");

    // An empty text draws nothing where the view needs it; the artifact view still draws.
    global(R"({"maxPower":{"total":"","base":"1800","artifact":7}})");
    expect_image("ARTIFACT", "power_artifact_7");
    global(R"({"maxPower":{"total":1810,"base":"1800","artifact":7}})");
    global(R"({"maxPower":{"total":"1810","base":"1800","artifact":8}})");
    expect_image("ARTIFACT", "power_artifact_8");
    EXPECT_EQ(count("setImage", "UNKNOWN"), 0u);
    // Events are handled at once, so a later event's data may also be drawn by an earlier event's
    // handler: only the lower bound is exact here.
    EXPECT_GE(count("setImage", "ALL"), 3u);
    EXPECT_GE(count("setImage", "TOTAL"), 3u);

    // Every press shows OK, whatever the settings and data.
    host_.send(host_event::key_down(power, "UNKNOWN"));
    host_.send(host_event::key_down(power, "NEVER-SEEN"));
    EXPECT_TRUE(host_.wait_for_event("showOk", "UNKNOWN"));
    EXPECT_TRUE(host_.wait_for_event("showOk", "NEVER-SEEN"));
}

// The last state sent for `context`, if any.
std::optional<std::int64_t> last_state(const FakeHost& host, std::string_view context) {
    std::optional<std::int64_t> state;
    for (const auto& text : host.frames()) {
        const auto v = json::parse(text);
        const auto& o = v.as_object();
        if (o.at("event") == "setState" && o.at("context") == json::string(context)) {
            state = o.at("payload").at("state").as_int64();
        }
    }
    return state;
}

TEST_F(DisplayKeys, FarmingModeFollowsTheEntry) {
    start();
    // Postmaster keys answer every event after the farming-mode keys have been asked for (see
    // above).
    appear(postmaster, "SENTINEL");
    const auto settle = [&](std::string farming_mode) {
        global(R"({"postmaster":{"total":1,"ascendantShards":0,"enhancementPrisms":0,"spoils":0},
                   "farmingMode":)" +
               farming_mode + "}");
        ASSERT_TRUE(host_.wait_for_event("setImage", "SENTINEL"));
    };
    appear(farming, "EARLY");
    settle(R"("on")");
    settle("null");
    settle("1");
    EXPECT_EQ(count("setState", "EARLY"), 0u);
    appear(farming, "SECOND");
    settle("true");
    // A kind's keys may be drawn by the task of another event: wait for the states themselves.
    const auto states_are = [&](int state) {
        return wait_until([&] {
            return last_state(host_, "EARLY") == state && last_state(host_, "SECOND") == state;
        });
    };
    EXPECT_TRUE(states_are(1));
    EXPECT_EQ(count("setState", "EARLY"), 1u);
    settle("false");
    EXPECT_TRUE(states_are(0));
    appear(farming, "LATE");
    auto late = host_.wait_for_event("setState", "LATE");
    ASSERT_TRUE(late);
    EXPECT_EQ(late->at("payload").at("state"), 0);

    host_.send(host_event::key_down(farming, "EARLY"));
    host_.send(host_event::key_up(farming, "EARLY"));
    expect_still_serving();
    // One state per global-settings event since the mode became known (that last one's comes
    // when its farming-mode keys are drawn), none from the press.
    EXPECT_TRUE(wait_until([&] { return count("setState", "EARLY") >= 3; }));
    EXPECT_EQ(count("showOk", "EARLY"), 0u);
    EXPECT_EQ(count("setState", "EARLY"), 3u);
}

// The CA the plugin trusts for the artifact icon.
class MetricsKeys : public DisplayKeys {
protected:
    void SetUp() override {
        ca_.write_certificate(certs_ / "ca.pem");
        icons_.set_route("/artifact.png", IconRoute::ok(png_bytes(quadrant_icon(96))));
        icons_.set_route("/missing.png", IconRoute::answer(404));
        icons_.set_route("/broken.png", IconRoute::ok("not an image"));
        start({{"SSL_CERT_FILE", (certs_ / "ca.pem").string()},
               {"VORN_ICON_HOST", icons_.base_url()}});
        go_live();
    }

    TempDir certs_;
    TestCa ca_;
    IconServer icons_{ca_};
};

std::string metrics_data(std::string_view extra) {
    return R"({"metrics":{"vanguard":1,"gambit":22,"crucible":333,"trials":4444,"ironBanner":55555,
        "gunsmith":1234567,"triumphs":-1234,"battlePass":98)" +
           std::string(extra) + "}}";
}

TEST_F(MetricsKeys, EveryMetricOnItsBackground) {
    appear(metrics, "UNKNOWN", parse(R"({"metric":"strikes"})"));
    appear(metrics, "DEFAULT");
    const char* names[] = {"gambit",   "crucible",       "trials",   "ironBanner",
                           "triumphs", "triumphsActive", "gunsmith", "battlePass"};
    for (const char* name : names) appear(metrics, name, json::object{{"metric", name}});
    global(metrics_data(R"(,"artifactIcon":"/artifact.png")"));
    expect_image("DEFAULT", "metrics_vanguard");
    for (const char* name : names) expect_image(name, std::string("metrics_") + name);
    EXPECT_EQ(count("setImage", "UNKNOWN"), 0u);
    EXPECT_EQ(icons_.requests("/artifact.png"), 1u);

    // A key the host link holds no settings for (never shown) is not visible either; a key
    // shown with a "metric" of the wrong type draws nothing.
    appear(metrics, "WRONG-TYPE", parse(R"({"metric":7})"));
    global(metrics_data(R"(,"triumphsActive":5,"artifactIcon":"/artifact.png")"));
    expect_image("triumphsActive", "metrics_triumphsActive_5");
    // The second draw of the icon is answered by the disk cache.
    expect_image("battlePass", "metrics_battlePass");
    EXPECT_EQ(icons_.requests("/artifact.png"), 1u);
    EXPECT_EQ(count("setImage", "WRONG-TYPE"), 0u);

    // Required figures missing or out of range: nothing is drawn.
    global(R"({"metrics":{"vanguard":1}})");
    global(R"({"metrics":{"vanguard":2147483648,"gambit":22,"crucible":333,"trials":4444,
        "ironBanner":55555,"gunsmith":1234567,"triumphs":-1234,"battlePass":98}})");
    global(R"({"metrics":[1,2,3]})");
    host_.send(host_event::key_down(metrics, "DEFAULT"));
    host_.send(host_event::key_up(metrics, "DEFAULT"));
    expect_still_serving();
    // Every image of the key shows the first figures (once more, maybe, for a key that
    // appeared while they arrived).
    const auto [kept, images] = images_matching("DEFAULT", "metrics_vanguard");
    EXPECT_EQ(kept, images);
    EXPECT_GE(images, 2u);
    EXPECT_EQ(count("showOk", "DEFAULT"), 0u);
}

TEST_F(MetricsKeys, BattlePassWithoutItsIconKeepsItsImage) {
    appear(metrics, "BP", parse(R"({"metric":"battlePass"})"));
    global(metrics_data(R"(,"artifactIcon":"/artifact.png")"));
    expect_image("BP", "metrics_battlePass");
    const std::pair<const char*, const char*> icons[] = {
        {R"(,"artifactIcon":"/missing.png")", "/missing.png"},
        {R"(,"artifactIcon":"/broken.png")", "/broken.png"},
        {R"(,"artifactIcon":"@evil.invalid/x.png")", nullptr},
        {"", nullptr},
    };
    for (const auto& [icon, path] : icons) {
        global(metrics_data(icon));
        if (path) {
            ASSERT_TRUE(wait_until([&] { return icons_.requests(path) == 1; })) << icon;
        }
    }
    // The key's draws come one after another: an image drawn with the icon back comes after
    // every draw before it, and those sent nothing.
    global(metrics_data(R"(,"artifactIcon":"/artifact.png")"));
    expect_image("BP", "metrics_battlePass");
    EXPECT_EQ(count("setImage", "BP"), 2u);
    EXPECT_EQ(icons_.requests("/missing.png"), 1u);
    EXPECT_EQ(icons_.requests("/broken.png"), 1u);
    expect_still_serving();
}

}  // namespace
