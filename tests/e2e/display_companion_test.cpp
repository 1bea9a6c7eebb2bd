// The display keys behind the companion link: a web-app client pushes vorn:update, the plugin
// writes the global settings, the fake host echoes them, and every visible display key is
// redrawn; presses reach the client as requests.
#include <gtest/gtest.h>

#include <boost/json/parse.hpp>
#include <iostream>
#include <map>
#include <set>
#include <string>

#include "codec/image_decode.hpp"
#include "e2e/companion_fixture.hpp"
#include "support/golden.hpp"
#include "support/image_samples.hpp"

namespace json = boost::json;
using namespace plugin::test;

namespace {

using DisplayUpdates = CompanionTest;

// Takes the host's frames until each context in `goldens` has an image, in whatever order the
// actions send them, and compares the first image of each with its golden.
void expect_images(FakeHost& host, const std::map<std::string, std::string>& goldens) {
    std::map<std::string, std::string> urls;
    while (urls.size() < goldens.size()) {
        auto frame = host.wait_for([&](const json::value& v) {
            const auto& o = v.as_object();
            if (o.at("event") != "setImage") return false;
            const std::string context(o.at("context").as_string());
            return goldens.count(context) && !urls.count(context);
        });
        ASSERT_TRUE(frame) << "images missing";
        urls[std::string(frame->at("context").as_string())] =
            std::string(frame->at("payload").at("image").as_string());
    }
    for (const auto& [context, golden] : goldens) {
        SCOPED_TRACE(golden);
        const auto& url = urls[context];
        auto image = plugin::codec::decode_image(base64_decode(url.substr(url.find(',') + 1)));
        ASSERT_TRUE(image);
        expect_matches_golden(image->surface(), golden);
    }
}

TEST_F(DisplayUpdates, AnUpdateFromTheWebAppRedrawsEveryVisibleDisplayKey) {
    start();
    struct Dump {
        FakeHost& h;
        ~Dump() {
            if (::testing::Test::HasFailure()) {
                for (const auto& f : h.frames()) std::cerr << f.substr(0, 90) << '\n';
            }
        }
    } dump{host};
    host.send(host_event::will_appear("com.vorn.streamdeck.vault", "VAULT"));
    host.send(host_event::will_appear("com.vorn.streamdeck.postmaster", "POST"));
    host.send(host_event::will_appear("com.vorn.streamdeck.power", "POWER"));
    host.send(host_event::will_appear("com.vorn.streamdeck.metrics", "GUNSMITH",
                                      json::object{{"metric", "gunsmith"}}));
    host.send(host_event::will_appear("com.vorn.streamdeck.farming-mode", "FARM"));
    auto web = connect("/web");

    web->send(R"({"action":"vorn:update","data":{
        "vault":{"vault":1234567,"glimmer":0,"shards":-1234,"brightDust":999},
        "postmaster":{"total":7,"ascendantShards":2,"enhancementPrisms":3,"spoils":4},
        "maxPower":{"total":"1810","base":"1800","artifact":10},
        "metrics":{"vanguard":1,"gambit":22,"crucible":333,"trials":4444,"ironBanner":55555,
                   "gunsmith":1234567,"triumphs":-1234,"battlePass":98},
        "farmingMode":true}})");
    // The host stores the document and echoes it; the echo redraws every visible key. (The
    // unpaired client's "missing" entry may be written first.)
    auto stored = next_global_write();
    if (!stored.contains("vault")) stored = next_global_write();
    ASSERT_TRUE(stored.contains("vault"));
    load_global_settings(stored);
    expect_images(host, {{"VAULT", "vault_default"},
                         {"POST", "postmaster_percent_7"},
                         {"POWER", "power_all"},
                         {"GUNSMITH", "metrics_gunsmith"}});
    // The farming-mode key's state may have come before the images: look at every frame.
    const auto farm_on = [&] {
        for (const auto& f : host.frames()) {
            if (f == R"({"event":"setState","context":"FARM","payload":{"state":1}})") return true;
        }
        return false;
    };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!farm_on() && std::chrono::steady_clock::now() < deadline) {
        host.next_frame(std::chrono::milliseconds(100));
    }
    EXPECT_TRUE(farm_on());

    // Presses send exactly their requests to the web app.
    key_down("com.vorn.streamdeck.power", "POWER");
    key_down("com.vorn.streamdeck.postmaster", "POST",
             json::object{{"postmasterItem", ""}, {"collectPostmaster", true}});
    key_down("com.vorn.streamdeck.farming-mode", "FARM");
    key_up("com.vorn.streamdeck.farming-mode", "FARM");
    key_down("com.vorn.streamdeck.vault", "VAULT");
    key_up("com.vorn.streamdeck.vault", "VAULT");
    std::multiset<std::string> requests;
    for (const auto& frame : sync({web.get()})) requests.insert(frame);
    EXPECT_EQ(requests, (std::multiset<std::string>{R"({"action": "maxPower"})",
                                                    R"({"action": "collectPostmaster"})",
                                                    R"({"action": "farmingMode"})"}));
    EXPECT_TRUE(host.wait_for_event("showOk", "POWER"));
    EXPECT_TRUE(host.wait_for_event("showOk", "POST"));
    expect_still_serving(*web);
}

}  // namespace
