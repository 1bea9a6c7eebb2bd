// "Set up my Vorn deck" through the built executable: the page's message becomes switchToProfile
// for the key's device, known from the registration info or a later deviceDidConnect; a device
// without a bundled profile, a key not on screen and broken messages switch nothing, and the
// plugin goes on.
#include <gtest/gtest.h>

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>
#include <string>
#include <vector>

#include "e2e/plugin_fixture.hpp"
#include "support/fake_host.hpp"
#include "support/json_printers.hpp"
#include "support/plugin_process.hpp"

namespace plugin::test {
namespace {

namespace json = boost::json;
constexpr std::string_view refresh = "com.vorn.streamdeck.refresh";

class DeckSetupThroughThePlugin : public PluginTest {
protected:
    void start() {
        auto args = PluginProcess::host_args(host_.port());
        args.back() = json::serialize(
            json::object{{"application", {{"platform", "linux"}, {"version", "6.9"}}},
                         {"plugin", {{"uuid", "com.vorn.streamdeck"}, {"version", "0.1.0"}}},
                         {"devices",
                          {{{"id", "XL-1"},
                            {"name", "XL"},
                            {"type", 2},
                            {"size", {{"columns", 8}, {"rows", 4}}}},
                           {{"id", "PEDAL-1"}, {"name", "Pedal"}, {"type", 5}}}}});
        plugin_ = &launch(std::move(args));
        ASSERT_TRUE(host_.wait_connected());
        ASSERT_TRUE(host_.wait_for_event("getGlobalSettings"));
        host_.send(host_event::did_receive_global_settings(json::object{}));
    }

    void appear(std::string_view context, std::string_view device) {
        json::value event = host_event::will_appear(refresh, context);
        event.as_object()["device"] = device;
        host_.send(event);
    }

    void ask(std::string_view context, json::value payload = {{"setUpDeck", true}}) {
        host_.send(host_event::send_to_plugin(refresh, context, std::move(payload)));
    }

    // The profile the plugin told the page of `context`: its name, or null.
    json::value answer(std::string_view context) {
        auto frame = host_.wait_for_event("sendToPropertyInspector", context);
        if (!frame) {
            ADD_FAILURE() << "no answer for " << context;
            return {};
        }
        EXPECT_EQ(frame->at("action"), json::value(refresh));
        return frame->at("payload").at("setUpDeck").at("profile");
    }

    // The switchToProfile frames received so far.
    std::vector<json::value> switches() const {
        std::vector<json::value> found;
        for (const std::string& text : host_.frames()) {
            json::value frame = json::parse(text);
            if (frame.at("event") == "switchToProfile") found.push_back(std::move(frame));
        }
        return found;
    }

    FakeHost host_;
    PluginProcess* plugin_ = nullptr;
};

TEST_F(DeckSetupThroughThePlugin, SwitchesTheKeysDeviceToItsProfileAndNothingForOthers) {
    start();
    appear("K-XL", "XL-1");
    appear("K-PEDAL", "PEDAL-1");

    ask("K-XL");
    auto frame = host_.wait_for_event("switchToProfile");
    ASSERT_TRUE(frame);
    EXPECT_EQ(*frame, json::parse(R"({"event":"switchToProfile","context":"PLUGIN-UUID",
        "device":"XL-1","payload":{"profile":"profiles/vorn-xl"}})"));
    EXPECT_EQ(answer("K-XL"), "profiles/vorn-xl");

    // A pedal has no bundled profile; a key never on screen has no known device.
    ask("K-PEDAL");
    EXPECT_EQ(answer("K-PEDAL"), nullptr);
    ask("K-NOWHERE");
    EXPECT_EQ(answer("K-NOWHERE"), nullptr);

    // A device connected later, told by its deviceInfo.
    host_.send(json::object{
        {"event", "deviceDidConnect"},
        {"device", "PLUS-1"},
        {"deviceInfo", {{"name", "Plus"}, {"type", 7}, {"size", {{"columns", 4}, {"rows", 2}}}}}});
    appear("K-PLUS", "PLUS-1");
    ask("K-PLUS");
    EXPECT_EQ(answer("K-PLUS"), "profiles/vorn-plus");

    // Broken messages are ignored; the plugin goes on and handles the next one.
    for (const char* payload : {R"({"setUpDeck":"profiles/vorn-xl"})", R"({"setUpDeck":false})",
                                R"({"setUpDeck":{"device":"XL-1"}})", R"({"setUpDeck":1e999})"}) {
        host_.send(R"({"event":"sendToPlugin","action":"com.vorn.streamdeck.refresh",)"
                   R"("context":"K-XL","payload":)" +
                   std::string(payload) + "}");
    }
    host_.send(R"({"event":"deviceDidConnect","device":"ODD","deviceInfo":"Stream Deck"})");
    appear("K-ODD", "ODD");
    ask("K-ODD");
    EXPECT_EQ(answer("K-ODD"), nullptr);
    EXPECT_TRUE(plugin_->running());

    const auto all = switches();
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[1].at("device"), "PLUS-1");
    EXPECT_EQ(all[1].at("payload"), json::parse(R"({"profile":"profiles/vorn-plus"})"));
}

}  // namespace
}  // namespace plugin::test
