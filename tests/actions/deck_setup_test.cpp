// "Set up my Vorn deck" from a settings page, through the dispatcher: the key's device is known
// from the registration info and the events as they arrived, its type picks the bundled profile
// the built manifest lists for it, and what the page sent decides whether anything happens.
#include "actions/deck_setup.hpp"

#include <gtest/gtest.h>

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "actions/authorization.hpp"
#include "actions/kinds.hpp"
#include "host/dispatch_link.hpp"
#include "support/dispatch_rig.hpp"

namespace json = boost::json;
using namespace plugin;

namespace {

using Frames = std::vector<std::string>;
constexpr std::string_view vault = "com.vorn.streamdeck.vault";

// The "Profiles" of the manifest this build assembled.
json::array manifest_profiles() {
    std::ifstream in(std::filesystem::path(VORN_PLUGIN_DIR) / "manifest.json", std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(in), {}};
    return json::parse(text).at("Profiles").as_array();
}

std::string will_appear(std::string_view context, std::string_view device) {
    return json::serialize(json::object{
        {"event", "willAppear"},
        {"action", vault},
        {"context", context},
        {"device", device},
        {"payload", {{"settings", json::object{}}, {"coordinates", {{"column", 0}, {"row", 0}}}}}});
}

std::string set_up_deck(std::string_view context, json::value payload = {{"setUpDeck", true}}) {
    return json::serialize(json::object{
        {"event", "sendToPlugin"}, {"action", vault}, {"context", context}, {"payload", payload}});
}

std::string switched(std::string_view device, std::string_view profile) {
    return json::serialize(json::object{{"event", "switchToProfile"},
                                        {"context", "PLUGIN"},
                                        {"device", device},
                                        {"payload", {{"profile", profile}}}});
}

std::string answered(std::string_view context, const json::value& profile) {
    return json::serialize(json::object{{"action", vault},
                                        {"event", "sendToPropertyInspector"},
                                        {"context", context},
                                        {"payload", {{"setUpDeck", {{"profile", profile}}}}}});
}

class DeckSetup : public ::testing::Test, protected test::DispatchRig {
protected:
    DeckSetup() {
        // The key's own action, under which its page sends, and the receiver of the pages'
        // plugin-wide messages.
        registry.register_action(std::make_shared<host::KeyAction>(actions::kinds::vault));
        registry.register_action(
            std::make_shared<actions::SharedAction>(rig.state.pairing_lock, rig.web_app));
    }

    // The devices of a registration info.
    void registered(std::string_view devices) {
        host::DispatchLink(link).devices().take_info(
            json::parse(R"({"devices":)" + std::string(devices) + "}").as_object());
    }
};

TEST_F(DeckSetup, EachDeviceTypeOfTheManifestSwitchesToItsProfileOthersToNone) {
    const json::array profiles = manifest_profiles();
    ASSERT_EQ(profiles.size(), 6u);
    json::array devices;
    for (const json::value& profile : profiles) {
        const std::int64_t type = profile.at("DeviceType").as_int64();
        devices.push_back(json::object{{"id", "D" + std::to_string(type)}, {"type", type}});
    }
    // A pedal (5), a Stream Deck + XL (13), a type written as text, one without a type.
    devices.push_back(json::object{{"id", "PEDAL"}, {"type", 5}});
    devices.push_back(json::object{{"id", "PLUS-XL"}, {"type", 13}});
    devices.push_back(json::object{{"id", "TEXT"}, {"type", "2"}});
    devices.push_back(json::object{{"id", "NONE"}});
    registered(json::serialize(devices));

    for (const json::value& profile : profiles) {
        const std::string device = "D" + std::to_string(profile.at("DeviceType").as_int64());
        const std::string name(profile.at("Name").as_string());
        SCOPED_TRACE(name);
        EXPECT_EQ(actions::bundled_profile(profile.at("DeviceType").as_int64()), name);
        dispatch(will_appear("K-" + device, device));
        dispatch(set_up_deck("K-" + device));
        EXPECT_EQ(rig.sent(),
                  (Frames{switched(device, name), answered("K-" + device, json::string(name))}));
    }
    for (const char* device : {"PEDAL", "PLUS-XL", "TEXT", "NONE", "UNKNOWN"}) {
        SCOPED_TRACE(device);
        dispatch(will_appear(std::string("K-") + device, device));
        dispatch(set_up_deck(std::string("K-") + device));
        EXPECT_EQ(rig.sent(), Frames{answered(std::string("K-") + device, nullptr)});
    }
}

// The device table follows the events in the order they arrived, whichever task runs first.
TEST_F(DeckSetup, DevicesAndKeysFollowTheEventsAsTheyArrived) {
    registered(R"([{"id":"XL","type":2}])");
    auto connect = arrive(R"({"event":"deviceDidConnect","device":"PLUS",
                              "deviceInfo":{"name":"Plus","type":7,"size":{"columns":4,"rows":2}}})");
    auto appear = arrive(will_appear("K", "PLUS"));
    auto ask = arrive(set_up_deck("K"));
    start(std::move(ask));
    start(std::move(appear));
    start(std::move(connect));
    EXPECT_EQ(rig.sent(), (Frames{switched("PLUS", "profiles/vorn-plus"),
                                  answered("K", "profiles/vorn-plus")}));

    // The key moves to the XL (the player dragged the profile's page there).
    dispatch(will_appear("K", "XL"));
    dispatch(set_up_deck("K"));
    EXPECT_EQ(rig.sent(),
              (Frames{switched("XL", "profiles/vorn-xl"), answered("K", "profiles/vorn-xl")}));

    // Gone from the screen, or its device gone: no switch.
    auto gone = arrive(R"({"event":"deviceDidDisconnect","device":"XL"})");
    ask = arrive(set_up_deck("K"));
    start(std::move(ask));
    start(std::move(gone));
    dispatch(will_appear("K2", "PLUS"));
    dispatch(R"({"event":"willDisappear","action":"com.vorn.streamdeck.vault","context":"K2",
                 "device":"PLUS","payload":{}})");
    dispatch(set_up_deck("K2"));
    EXPECT_EQ(rig.sent(), (Frames{answered("K", nullptr), answered("K2", nullptr)}));
}

TEST_F(DeckSetup, OnlyTrueAsksAndAnythingElseDoesNothing) {
    registered(R"([{"id":"XL","type":2}])");
    dispatch(will_appear("K", "XL"));
    for (const char* payload :
         {R"({"setUpDeck":false})", R"({"setUpDeck":"yes"})", R"({"setUpDeck":1})",
          R"({"setUpDeck":null})", R"({"setUpDeck":{"profile":"profiles/vorn-xl"}})",
          R"({"setUpDeck":[true]})", R"({"setUpDeck":true,"action":"x"})"}) {
        SCOPED_TRACE(payload);
        dispatch(set_up_deck("K", json::parse(payload)));
        EXPECT_EQ(rig.sent(), Frames{});
    }
    // Asked together with another message, the set-up alone is done.
    dispatch(set_up_deck("K", json::parse(R"({"setUpDeck":true,"resetAll":true})")));
    EXPECT_EQ(rig.sent(),
              (Frames{switched("XL", "profiles/vorn-xl"), answered("K", "profiles/vorn-xl")}));
}

}  // namespace
