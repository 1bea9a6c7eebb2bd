// The pull-item and loadout keys end to end: the built executable against the fake host, a
// fake web-app client and a local HTTPS icon host trusted through a test CA. Expected key images
// are composed in this process from the same icon bytes and shipped files.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "e2e/companion_fixture.hpp"
#include "faces/draw_caches.hpp"
#include "faces/item_tile.hpp"
#include "support/icon_server.hpp"
#include "support/image_samples.hpp"
#include "support/temp_dir.hpp"

namespace plugin::test {
namespace {

// What drawing keeps, made for this program as the plugin makes its own at start.
plugin::faces::DrawCaches drawing;

namespace json = boost::json;
using namespace std::chrono_literals;

constexpr std::string_view pull_item = "com.vorn.streamdeck.pull-item";
constexpr std::string_view loadout = "com.vorn.streamdeck.loadout";
constexpr std::string_view power = "com.vorn.streamdeck.power";
constexpr std::string_view metrics = "com.vorn.streamdeck.metrics";

// The shipped frames and marks are read relative to the working directory, as the plugin does.
class InPluginFolder : public ::testing::Environment {
public:
    void SetUp() override {
        ASSERT_EQ(::chdir(PluginProcess::plugin_dir().c_str()), 0) << PluginProcess::plugin_dir();
    }
};
[[maybe_unused]] const auto* const in_plugin_folder =
    ::testing::AddGlobalTestEnvironment(new InPluginFolder);

const std::string& icon_png() {
    static const std::string bytes = png_bytes(quadrant_icon(96));
    return bytes;
}
const std::string& overlay_png() {
    static const std::string bytes = png_bytes(band_overlay(96));
    return bytes;
}
const std::string& element_png() {
    static const std::string bytes = png_bytes(disc(32));
    return bytes;
}
const std::string& other_icon_png() {
    static const std::string bytes = png_bytes(photo_icon(96));
    return bytes;
}

// What a pull-item key with the test icon (and the test element, the test overlay when asked)
// must look like.
std::string item_tile(bool exotic, bool at_hand, bool grey_mode, bool element = true,
                      bool overlay = false) {
    faces::ItemTile tile;
    tile.icon = icon_png();
    if (overlay) tile.overlay = overlay_png();
    if (element) tile.element = element_png();
    tile.exotic = exotic;
    tile.at_hand = at_hand;
    tile.grey_mode = grey_mode;
    auto url = tile.compose(drawing);
    EXPECT_TRUE(url);
    return url.value_or("");
}

class ItemKeys : public CompanionTest {
protected:
    ItemKeys() {
        icons.set_route("/icon.png", IconRoute::ok(icon_png()));
        icons.set_route("/overlay.png", IconRoute::ok(overlay_png()));
        icons.set_route("/element.png", IconRoute::ok(element_png()));
        icons.set_route("/missing.png", IconRoute::answer(404));
    }

    // Starts the plugin in a working directory of its own (its own icon cache; `folder`, which
    // links to the built folder's files unless the test made it), with the icon host and the
    // test CA (named by SSL_CERT_FILE; unless `ca_file` is false, when neither SSL_CERT_FILE nor
    // SSL_CERT_DIR is set), and loads `stored` as the global settings.
    void start_with_icons(json::object stored = {}, bool ca_file = true) {
        ca.write_certificate(dir / "ca.pem");
        if (!std::filesystem::exists(folder)) link_plugin_folder(folder);
        Environment env = {
            {"VORN_COMPANION_PORT", std::to_string(port)},
            {"VORN_APP_URL", app_url},
            {"VORN_APP_BETA_URL", beta_url},
            {"VORN_ICON_HOST", icons.base_url()},
        };
        env["SSL_CERT_FILE"] = (dir / "ca.pem").string();
        if (!ca_file) env["SSL_CERT_FILE"] = env["SSL_CERT_DIR"] = std::nullopt;
        plugin = &launch(PluginProcess::host_args(host.port()), env, folder);
        ASSERT_TRUE(host.wait_connected());
        ASSERT_TRUE(host.wait_for_event("getGlobalSettings"));
        load_global_settings(stored);
        web = connect("/web");
        sync({web.get()});
    }

    void send_key(std::string_view event, std::string_view action, std::string_view context,
                  json::value settings = json::object{}) {
        host.send(host_event::key_event(event, action, context, std::move(settings)));
    }
    // The image of the next setImage for `context`: a data URL, or null for none.
    json::value next_image(std::string_view context) {
        auto frame = host.wait_for_event("setImage", context);
        EXPECT_TRUE(frame) << "no setImage for " << context;
        if (!frame) return "(no frame)";
        return frame->at("payload").at("image");
    }
    // The next image of each of `contexts`, whatever order they come in (keys that appear are
    // drawn side by side).
    std::map<std::string, json::value> next_images(const std::vector<std::string>& contexts) {
        std::map<std::string, json::value> images;
        while (images.size() < contexts.size()) {
            auto frame = host.wait_for([&](const json::value& v) {
                if (v.at("event") != "setImage") return false;
                const std::string context(v.at("context").as_string());
                return std::count(contexts.begin(), contexts.end(), context) == 1 &&
                       !images.contains(context);
            });
            EXPECT_TRUE(frame) << "no setImage for each of the keys";
            if (!frame) break;
            images.emplace(frame->at("context").as_string(), frame->at("payload").at("image"));
        }
        return images;
    }
    // The host stores what the plugin wrote and answers with didReceiveSettings.
    json::value echo_settings(std::string_view action, std::string_view context) {
        auto written = next_settings_write(context);
        host.send(host_event::did_receive_settings(action, context, written));
        return written;
    }
    json::value next_request() {
        auto frame = web->next_frame();
        EXPECT_TRUE(frame) << "no request";
        return frame ? json::parse(*frame) : json::value();
    }
    // How many frames of `event` for `context` the host has received so far.
    int count(std::string_view event, std::string_view context) const {
        int n = 0;
        for (const auto& frame : host.frames()) {
            boost::system::error_code ec;
            auto v = json::parse(frame, ec);
            const auto* o = v.if_object();
            if (ec || !o) continue;
            const auto* e = o->if_contains("event");
            const auto* c = o->if_contains("context");
            if (e && c && *e == json::value(event) && *c == json::value(context)) ++n;
        }
        return n;
    }
    // Every request that reached the web app since the last one taken; none expected.
    void expect_no_more_requests() { EXPECT_EQ(sync({web.get()}), std::vector<std::string>{}); }

    TestCa ca;
    IconServer icons{ca};
    TempDir dir;
    const std::filesystem::path folder = dir / "plugin";
    std::unique_ptr<FakeWebApp> web;
};

// Every file of `root` but the plugin's run-time folders (cache/, logs/): its bytes and time.
std::map<std::string, std::pair<std::string, std::filesystem::file_time_type>> shipped_files(
    const std::filesystem::path& root) {
    std::map<std::string, std::pair<std::string, std::filesystem::file_time_type>> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        if (!entry.is_regular_file()) continue;
        const std::string name = entry.path().lexically_relative(root).generic_string();
        if (name.starts_with("cache/") || name.starts_with("logs/")) continue;
        std::ifstream in(entry.path(), std::ios::binary);
        files[name] = {std::string(std::istreambuf_iterator<char>(in), {}),
                       entry.last_write_time()};
    }
    return files;
}

TEST_F(ItemKeys, ThePickOfTheLastKeyThatAskedBecomesItsImage) {
    start_with_icons();
    send_key("willAppear", pull_item, "P1");
    send_key("willAppear", pull_item, "P2");
    EXPECT_EQ(next_images({"P1", "P2"}),
              (std::map<std::string, json::value>{{"P1", nullptr}, {"P2", nullptr}}));

    host.send(host_event::send_to_plugin(pull_item, "P1", {{"action", "select"}}));
    EXPECT_EQ(web->next_frame(), R"({"action": "selection", "selection":"item"})");
    host.send(host_event::send_to_plugin(pull_item, "P2", {{"action", "select"}}));
    EXPECT_EQ(web->next_frame(), R"({"action": "selection", "selection":"item"})");

    web->send(R"({"action":"vorn:selection","data":{"selectionType":"item","selection":)"
              R"({"item":"6917529","label":"Hand Cannon","subtitle":"Kinetic","icon":"/icon.png",)"
              R"("element":"/element.png","overlay":null,"inventory":true,"isExotic":true}}})");
    EXPECT_EQ(echo_settings(pull_item, "P2"),
              json::parse(R"({"item":"6917529","label":"Hand Cannon","subtitle":"Kinetic",)"
                          R"("icon":"/icon.png","overlay":null,"element":"/element.png",)"
                          R"("inventory":true,"isExotic":true})"));
    EXPECT_EQ(next_image("P2"), json::value(item_tile(true, true, true)));

    // A press now pulls the picked item; a long press equips it.
    EXPECT_EQ(count("setSettings", "P1"), 0);
    send_key("keyDown", pull_item, "P2", json::parse(R"({"item":"6917529"})"));
    send_key("keyUp", pull_item, "P2", json::parse(R"({"item":"6917529"})"));
    EXPECT_EQ(web->next_frame(),
              R"({"action": "pullItem", "item":"6917529","context":"P2","equip":false})");
    EXPECT_TRUE(host.wait_for_event("showOk", "P2"));

    // The loadout pick goes the same way, image first, then the label one word per line.
    send_key("willAppear", loadout, "L1");
    EXPECT_EQ(next_image("L1"), nullptr);
    host.send(host_event::send_to_plugin(loadout, "L1", {{"action", "select"}}));
    EXPECT_EQ(web->next_frame(), R"({"action": "selection", "selection":"loadout"})");
    web->send(R"({"action":"vorn:selection","data":{"selectionType":"loadout","selection":)"
              R"({"loadout":"LD1","label":"Raid Boss Clear","subtitle":null,"icon":"/icon.png",)"
              R"("character":"C1"}}})");
    echo_settings(loadout, "L1");
    auto image = host.wait_for([](const json::value& v) {
        return v.at("event") != "getSettings" && v.at("context") == "L1";
    });
    ASSERT_TRUE(image);
    EXPECT_EQ(image->at("event"), "setImage");
    EXPECT_EQ(image->at("payload").at("image"),
              json::value(*faces::LoadoutTile{icon_png()}.compose(drawing)));
    auto title = host.wait_for_event("setTitle", "L1");
    ASSERT_TRUE(title);
    EXPECT_EQ(title->at("payload").at("title"), "Raid\nBoss\nClear");
}

TEST_F(ItemKeys, ItemUpdatesGreyAndUngreyTheKey) {
    start_with_icons();
    send_key("willAppear", pull_item, "K",
             json::parse(R"({"item":"I9","icon":"/icon.png","inventory":false})"));
    EXPECT_EQ(next_image("K"), json::value(item_tile(false, false, true, false)));

    web->send(R"({"action":"vorn:item-update","data":{"context":"K","equipped":true,)"
              R"("element":"/element.png"}})");
    echo_settings(pull_item, "K");
    EXPECT_EQ(next_image("K"), json::value(item_tile(false, true, true)));

    web->send(R"({"action":"vorn:item-update","data":{"context":"K","equipped":false,)"
              R"("element":"/element.png"}})");
    echo_settings(pull_item, "K");
    EXPECT_EQ(next_image("K"), json::value(item_tile(false, false, true)));
}

TEST_F(ItemKeys, GreyModeAndFramesFollowTheGlobalSettings) {
    // A grey tile and a coloured one must differ, or the comparisons below would prove nothing.
    ASSERT_NE(item_tile(false, false, true), item_tile(false, false, false));
    ASSERT_NE(item_tile(true, true, false), item_tile(false, true, false));

    start_with_icons();
    // A: in the inventory, exotic. B: neither in the inventory nor equipped, "isExotic" absent.
    // C: equipped, "isExotic" false.
    send_key("willAppear", pull_item, "A",
             json::parse(R"({"item":"IA","icon":"/icon.png","element":"/element.png",)"
                         R"("inventory":true,"isExotic":true})"));
    send_key("willAppear", pull_item, "B",
             json::parse(R"({"item":"IB","icon":"/icon.png","element":"/element.png"})"));
    send_key("willAppear", pull_item, "C",
             json::parse(R"({"item":"IC","icon":"/icon.png","element":"/element.png",)"
                         R"("inventory":false,"isExotic":false})"));
    next_images({"A", "B", "C"});

    web->send(R"({"action":"vorn:update","data":{"equippedItems":["IC","other"]}})");
    host.send(host_event::did_receive_global_settings(next_global_write()));
    // The keys of a redraw are drawn side by side: their images come in any order.
    auto tiles = [](bool grey_mode) {
        return std::map<std::string, json::value>{
            {"A", json::value(item_tile(true, true, grey_mode))},
            {"B", json::value(item_tile(false, false, grey_mode))},
            {"C", json::value(item_tile(false, true, grey_mode))}};
    };
    EXPECT_EQ(next_images({"A", "B", "C"}), tiles(true));

    struct Case {
        const char* stored;
        bool grey_mode;
    } cases[] = {
        {R"({"grayscale":false})", false},
        {R"({"grayscale":true})", true},
        {R"({"grayscale":null})", true},
        {R"({"grayscale":"no"})", true},
        {R"({})", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        load_global_settings(json::parse(c.stored).as_object());
        EXPECT_EQ(next_images({"A", "B", "C"}), tiles(c.grey_mode));
    }
    // A key that has left the screen is not redrawn.
    const int drawn = count("setImage", "B");
    send_key("willDisappear", pull_item, "B");
    load_global_settings({});
    next_images({"A", "C"});
    EXPECT_EQ(count("setImage", "B"), drawn);
}

TEST_F(ItemKeys, FailedIconsClearTheImageAndTheCacheServesRedraws) {
    start_with_icons();
    // The overlay fails: only that layer is left out.
    send_key("willAppear", pull_item, "M",
             json::parse(R"({"item":"I0","icon":"/icon.png","overlay":"/missing.png",)"
                         R"("element":"/element.png"})"));
    EXPECT_EQ(next_image("M"), json::value(item_tile(false, false, true)));
    // The icon fails: no image at all, whatever else there is.
    send_key("willAppear", pull_item, "F",
             json::parse(R"({"item":"I2","icon":"/missing.png","element":"/element.png"})"));
    EXPECT_EQ(next_image("F"), nullptr);
    send_key("willAppear", loadout, "L",
             json::parse(R"({"loadout":"LD","label":"Two Words","icon":"/missing.png"})"));
    EXPECT_EQ(next_image("L"), nullptr);
    auto title = host.wait_for_event("setTitle", "L");
    ASSERT_TRUE(title);
    EXPECT_EQ(title->at("payload").at("title"), "Two\nWords");

    const auto settings = json::parse(
        R"({"item":"I1","icon":"/icon.png","overlay":"/overlay.png","element":"/element.png"})");
    send_key("willAppear", pull_item, "K", settings);
    const auto drawn = json::value(item_tile(false, false, true, true, true));
    EXPECT_EQ(next_image("K"), drawn);
    EXPECT_EQ(icons.requests("/overlay.png"), 1u);

    // With the icon host gone, a redraw comes from the plugin's disk cache.
    icons.stop();
    host.send(host_event::did_receive_settings(pull_item, "K", settings));
    EXPECT_EQ(next_image("K"), drawn);
    send_key("willAppear", loadout, "L2",
             json::parse(R"({"loadout":"LD","label":"Cached","icon":"/icon.png"})"));
    EXPECT_EQ(next_image("L2"), json::value(*faces::LoadoutTile{icon_png()}.compose(drawing)));
    EXPECT_EQ(icons.requests("/overlay.png"), 1u);
}

// A package the Marketplace protects holds a manifest.json the plugin could not read, and no
// shipped file may change while the plugin runs: the plugin works without reading its manifest
// and writes only its icon cache and its log.
TEST_F(ItemKeys, ThePluginNeitherReadsItsManifestNorChangesAShippedFile) {
    std::filesystem::create_directories(folder);
    for (const auto& entry : std::filesystem::directory_iterator(PluginProcess::plugin_dir())) {
        const auto name = entry.path().filename();
        if (name == "cache" || name == "logs") continue;
        std::filesystem::copy(entry.path(), folder / name,
                              std::filesystem::copy_options::recursive);
    }
    {
        std::ofstream manifest(folder / "manifest.json", std::ios::binary | std::ios::trunc);
        for (int i = 0; i < 4096; ++i) manifest.put(static_cast<char>((i * 151 + 7) % 256));
    }
    const auto before = shipped_files(folder);
    ASSERT_TRUE(before.contains("manifest.json"));

    start_with_icons(
        json::object{{"vault", {{"vault", 5}, {"glimmer", 0}, {"shards", 0}, {"brightDust", 0}}}});
    send_key("willAppear", "com.vorn.streamdeck.vault", "V");
    send_key("willAppear", pull_item, "K",
             json::parse(R"({"item":"I1","icon":"/icon.png","element":"/element.png"})"));
    auto images = next_images({"V", "K"});
    EXPECT_TRUE(images["V"].is_string());
    EXPECT_EQ(images["K"], json::value(item_tile(false, false, true)));
    host.send(host_event::property_inspector("propertyInspectorDidAppear",
                                             "com.vorn.streamdeck.vault", "V"));
    EXPECT_TRUE(host.wait_for_event("sendToPropertyInspector", "V"));
    send_key("keyDown", "com.vorn.streamdeck.refresh", "R");
    EXPECT_EQ(next_request(), json::parse(R"({"action":"refresh"})"));

    host.close();
    EXPECT_EQ(plugin->wait_exit(), 0);
    const auto after = shipped_files(folder);
    EXPECT_EQ(after.size(), before.size());
    for (const auto& [name, file] : before) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(after.contains(name));
        EXPECT_TRUE(after.at(name).first == file.first) << "changed";
        EXPECT_TRUE(after.at(name).second == file.second) << "written";
    }
    // What the plugin did write: the downloaded icons and its log.
    EXPECT_FALSE(std::filesystem::is_empty(folder / "cache"));
    EXPECT_FALSE(std::filesystem::is_empty(folder / "logs"));
}

// A player's system trusts its authorities in its own store: the Windows build reads Windows'
// trusted roots (OpenSSL does not), so an icon host certified by an authority the store holds
// is trusted without SSL_CERT_FILE.
TEST_F(ItemKeys, IconHostsAreTrustedThroughTheSystemsCertificateStore) {
    VORN_ONLY_ON_WINDOWS_BUILD(
        "the Linux build reads the system's CA bundle from the distributions' places, which a "
        "test does not change (platform_tests check the choice)");
    const char* tool = std::getenv("VORN_TEST_WINDOWS_TRUST_ROOT");
    ASSERT_TRUE(tool) << "VORN_TEST_WINDOWS_TRUST_ROOT names no program";
    ca.write_certificate(dir / "ca.pem");
    // Runs the tool as the plugin runs: under the launcher (Wine).
    auto trust = [&](const char* action) {
        auto command = PluginProcess::launcher();
        command.erase(command.begin());
        command.insert(command.end(), {tool, action, windows_path(dir / "ca.pem")});
        Process run(PluginProcess::launcher().front(), command);
        return run.wait_exit(std::chrono::seconds(60));
    };
    ASSERT_EQ(trust("add"), 0);
    struct Untrust {
        std::function<std::optional<int>(const char*)> trust;
        ~Untrust() { trust("remove"); }
    } untrust{trust};

    start_with_icons({}, false);
    send_key("willAppear", pull_item, "K",
             json::parse(R"({"item":"I1","icon":"/icon.png","element":"/element.png"})"));
    EXPECT_EQ(next_image("K"), json::value(item_tile(false, false, true)));
}

TEST_F(ItemKeys, KeysWaitingForAHungIconHostHoldUpNoOtherKey) {
    // The icon host accepts every request and never answers: each download waits out its
    // 10-second deadline, during which no key showing an icon can be drawn.
    const char* hung[] = {"/hung-1.png", "/hung-2.png", "/hung-3.png", "/hung-artifact.png"};
    for (const char* path : hung) icons.set_route(path, IconRoute::ok(icon_png()).delayed(120s));
    auto stored = json::parse(R"({"maxPower":{"total":"1810","base":"1800","artifact":10},
        "metrics":{"vanguard":1,"gambit":2,"crucible":3,"trials":4,"ironBanner":5,"gunsmith":6,
                   "triumphs":7,"battlePass":8,"artifactIcon":"/hung-artifact.png"}})")
                      .as_object();
    start_with_icons(stored);
    send_key("willAppear", power, "W");
    const auto before = next_image("W");

    send_key("willAppear", metrics, "M", json::parse(R"({"metric":"battlePass"})"));
    const char* items[] = {"P1", "P2", "P3"};
    for (int i = 0; i < 3; ++i) {
        send_key("willAppear", pull_item, items[i],
                 json::object{{"item", "I"}, {"icon", hung[i]}, {"inventory", true}});
    }
    send_key("willAppear", loadout, "L",
             json::parse(R"({"loadout":"LD","label":"Hung","icon":"/hung-1.png"})"));
    // The keys fetch side by side, not one after another.
    EXPECT_TRUE(wait_until([&] { return icons.requests() >= 5; }, 8s)) << icons.requests();

    // A redraw of the display keys comes while every one of those downloads still waits.
    stored["maxPower"].as_object()["total"] = "1811";
    load_global_settings(stored);
    const auto after = next_image("W");
    EXPECT_NE(after, before);
    for (const char* key : {"M", "P1", "P2", "P3", "L"})
        EXPECT_EQ(count("setImage", key), 0) << key;
}

TEST_F(ItemKeys, TheNewestSettingsWinOverAnOlderDrawThatEndsLater) {
    icons.set_route("/slow.png", IconRoute::ok(icon_png()).delayed(2s));
    icons.set_route("/fast.png", IconRoute::ok(other_icon_png()));
    start_with_icons();
    send_key("willAppear", pull_item, "K",
             json::parse(R"({"item":"I","icon":"/slow.png","inventory":true})"));
    ASSERT_TRUE(wait_until([&] { return icons.requests("/slow.png") == 1; }, 8s));
    host.send(host_event::did_receive_settings(
        pull_item, "K", json::parse(R"({"item":"I","icon":"/fast.png","inventory":true})")));
    faces::ItemTile newest;
    newest.icon = other_icon_png();
    newest.at_hand = true;
    newest.grey_mode = true;
    EXPECT_EQ(next_image("K"), json::value(*newest.compose(drawing)));

    // Another key showing the slow icon is drawn once that download has ended, from the same
    // answer or from the cache it filled; the older draw of K ended by then too.
    send_key("willAppear", pull_item, "Z",
             json::parse(R"({"item":"I","icon":"/slow.png","inventory":true})"));
    EXPECT_EQ(next_image("Z"), json::value(item_tile(false, true, true, false)));
    std::this_thread::sleep_for(1s);
    EXPECT_EQ(count("setImage", "K"), 1);
}

TEST_F(ItemKeys, PressPatternsSendTheirRequests) {
    start_with_icons();
    const auto item = json::parse(R"({"item":"I5"})");
    const auto stored = json::parse(R"({"loadout":"LD","character":"C1"})");
    // Releases this far apart are never one double press (the window is 0.5 s), even when a
    // loaded machine delays the first release's handling by well over a second.
    constexpr auto apart = 2s;

    // Pull item: a short press pulls on release.
    send_key("keyDown", pull_item, "P", item);
    send_key("keyUp", pull_item, "P", item);
    EXPECT_EQ(web->next_frame(),
              R"({"action": "pullItem", "item":"I5","context":"P","equip":false})");
    EXPECT_TRUE(host.wait_for_event("showOk", "P"));

    // Held: one request while the key is still down, nothing on release.
    send_key("keyDown", pull_item, "P", item);
    EXPECT_EQ(web->next_frame(5s),
              R"({"action": "pullItem", "item":"I5","context":"P","equip":true})");
    EXPECT_TRUE(host.wait_for_event("showOk", "P"));
    std::this_thread::sleep_for(400ms);  // held about 1.2 s in all
    send_key("keyUp", pull_item, "P", item);
    expect_no_more_requests();

    // Without an item: the alert, nothing for the web app.
    send_key("keyDown", pull_item, "P");
    send_key("keyUp", pull_item, "P");
    EXPECT_TRUE(host.wait_for_event("showAlert", "P"));

    // Loadout held: the vault, never the stored character; nothing on release.
    send_key("keyDown", loadout, "L", stored);
    EXPECT_EQ(web->next_frame(5s), R"({"action": "loadout", "loadout":"LD","character":"vault"})");
    std::this_thread::sleep_for(400ms);
    send_key("keyUp", loadout, "L", stored);
    expect_no_more_requests();

    // Releases well inside the double-press window (sent together, so only the plugin's own
    // pace lies between them): the second goes to the vault. The two releases are handled by
    // tasks that may run in either order, so their requests may come in either order.
    std::this_thread::sleep_for(apart);
    send_key("keyDown", loadout, "L", stored);
    send_key("keyUp", loadout, "L", stored);
    send_key("keyDown", loadout, "L", stored);
    send_key("keyUp", loadout, "L", stored);
    std::multiset<std::string> tapped;
    for (int i = 0; i < 2; ++i) tapped.insert(web->next_frame().value_or("none"));
    EXPECT_EQ(tapped, (std::multiset<std::string>{
                          R"({"action": "loadout", "loadout":"LD","character":"C1"})",
                          R"({"action": "loadout", "loadout":"LD","character":"vault"})"}));

    // Releases well outside it: both go to the stored character.
    std::this_thread::sleep_for(apart);
    send_key("keyDown", loadout, "L", stored);
    send_key("keyUp", loadout, "L", stored);
    std::this_thread::sleep_for(apart);
    send_key("keyDown", loadout, "L", stored);
    send_key("keyUp", loadout, "L", stored);
    EXPECT_EQ(web->next_frame(), R"({"action": "loadout", "loadout":"LD","character":"C1"})");
    EXPECT_EQ(web->next_frame(), R"({"action": "loadout", "loadout":"LD","character":"C1"})");

    // No stored character: null.
    std::this_thread::sleep_for(apart);
    send_key("keyDown", loadout, "N", json::parse(R"({"loadout":"LD"})"));
    send_key("keyUp", loadout, "N", json::parse(R"({"loadout":"LD"})"));
    EXPECT_EQ(web->next_frame(), R"({"action": "loadout", "loadout":"LD","character":null})");
    expect_no_more_requests();
}

TEST_F(ItemKeys, OddInspectorMessagesAndSettingsKeepThePluginServing) {
    start_with_icons();
    const char* messages[] = {
        R"({"action":5})",
        R"({"action":"unknown"})",
        R"({"action":"show"})",
        R"({"action":"show","id":null})",
        R"({})",
    };
    for (const char* m : messages) {
        host.send(host_event::send_to_plugin(pull_item, "P", json::parse(m)));
        host.send(host_event::send_to_plugin(loadout, "L", json::parse(m)));
    }
    // Settings of the wrong type: the key shows the default image, a press alerts.
    send_key("willAppear", pull_item, "W", json::parse(R"({"item":"I","icon":7})"));
    EXPECT_EQ(next_image("W"), nullptr);
    send_key("keyDown", pull_item, "W", json::parse(R"({"item":"I","icon":7})"));
    send_key("keyUp", pull_item, "W", json::parse(R"({"item":"I","icon":7})"));
    EXPECT_TRUE(host.wait_for_event("showAlert", "W"));

    host.send(host_event::send_to_plugin(pull_item, "P", {{"action", "show"}, {"id", "12\"3"}}));
    EXPECT_EQ(web->next_frame(),
              R"({"action": "search", "search":"id:\"12\\\"3\"","page":null,"pullItems":null})");
    host.send(host_event::send_to_plugin(pull_item, "P", {{"action", "show"}, {"id", 123}}));
    EXPECT_EQ(web->next_frame(),
              R"({"action": "search", "search":"id:123","page":null,"pullItems":null})");
    expect_no_more_requests();
    expect_still_serving(*web);
}

}  // namespace
}  // namespace plugin::test
