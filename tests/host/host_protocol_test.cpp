#include <gtest/gtest.h>

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>
#include <cctype>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "host/host_commands.hpp"
#include "host/host_event.hpp"

namespace json = boost::json;
using namespace plugin::host;

namespace {

// The text of member `key` of `frame`, empty when absent.
std::string text_of(const json::object& frame, std::string_view key) {
    const json::value* v = frame.if_contains(key);
    return v && v->is_string() ? std::string(v->get_string()) : std::string();
}

// host_event_frames.json holds one frame of each event the host sends a plugin, written from the
// published plugin protocol rather than from the plugin's own table of names.
TEST(HostEvent, DecodesEveryEventOfTheProtocolAndTheMembersHandlersRelyOn) {
    std::ifstream file(VORN_HOST_EVENT_FRAMES);
    const std::string text{std::istreambuf_iterator<char>(file), {}};
    const json::array frames = json::parse(text).as_array();
    ASSERT_EQ(frames.size(), 18u);
    std::set<EventKind> kinds;
    for (const json::value& value : frames) {
        const json::object& frame = value.as_object();
        const std::string name = text_of(frame, "event");
        SCOPED_TRACE(name);
        const auto event = decode_event(json::serialize(frame));
        ASSERT_TRUE(event);
        EXPECT_EQ(event_name(event->kind), name);
        kinds.insert(event->kind);
        EXPECT_EQ(event->action, text_of(frame, "action"));
        EXPECT_EQ(event->context, text_of(frame, "context"));
        EXPECT_EQ(event->device, text_of(frame, "device"));
        // deviceDidConnect describes its device in "deviceInfo", which handlers find as the
        // payload.
        const json::value* payload =
            frame.if_contains(name == "deviceDidConnect" ? "deviceInfo" : "payload");
        EXPECT_EQ(event->payload, payload ? *payload : json::value());
        const json::object* members = payload ? payload->if_object() : nullptr;
        if (members && members->contains("settings")) {
            EXPECT_EQ(event->settings(), members->at("settings"));
        }
        if (members && members->contains("application")) {
            EXPECT_EQ(event->application(), "app");
        }
        EXPECT_FALSE(event->double_press);

        // A name differing in case only is another event, which the plugin does not know.
        std::string other = name;
        other[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(other[0])));
        json::object renamed = frame;
        renamed["event"] = other;
        EXPECT_FALSE(decode_event(json::serialize(renamed))) << other;
    }
    // Each event is a kind of its own.
    EXPECT_EQ(kinds.size(), frames.size());
}

TEST(HostEvent, KeepsSendToPluginPayloadUnchangedAndToleratesMissingMembers) {
    auto event = decode_event(R"({"event":"sendToPlugin","payload":{"x":[1,{"y":null}]}})");
    ASSERT_TRUE(event);
    EXPECT_EQ(event->payload, json::parse(R"({"x":[1,{"y":null}]})"));
    EXPECT_EQ(event->action, "");
    EXPECT_TRUE(event->settings().is_null());

    auto bare = decode_event(R"({"event":"systemDidWakeUp"})");
    ASSERT_TRUE(bare);
    EXPECT_TRUE(bare->payload.is_null());
}

TEST(HostEvent, RefusesFramesItCannotUse) {
    for (const char* text : {
             "",
             "not json",
             "[1,2]",
             "{}",
             R"({"event":"noSuchEvent"})",
             R"({"event":7})",
             R"({"event":"keyDown","context":5})",
             R"({"event":"keyDown","action":["a"]})",
             R"({"event":"keyDown","device":{}})",
             R"({"event":"keyDown","payload":"x"})",
             R"({"event":"keyDown"} trailing)",
             // Numbers a double cannot hold would be written back as Infinity.
             R"({"event":"didReceiveGlobalSettings","payload":{"settings":{"x":1e400}}})",
             R"({"event":"willAppear","context":"C","payload":{"settings":{"a":[{"b":-1e999}]}}})",
             R"({"event":"keyDown","payload":{"coordinates":{"column":1E309}}})",
         }) {
        EXPECT_FALSE(decode_event(text)) << text;
    }
    // Large numbers that fit stay.
    auto event = decode_event(
        R"({"event":"didReceiveSettings","context":"C","payload":{"settings":{"x":1e308,"y":-1e-400}}})");
    ASSERT_TRUE(event);
    EXPECT_EQ(event->settings().at("x"), 1e308);
}

TEST(HostCommands, WritesMembersInOrderWithNulls) {
    struct Case {
        std::string got;
        const char* expected;
    };
    const Case cases[] = {
        {commands::registration("registerPlugin", "U"), R"({"event":"registerPlugin","uuid":"U"})"},
        {commands::registration("", ""), R"({"event":"","uuid":""})"},
        {commands::get_global_settings("U"), R"({"event":"getGlobalSettings","context":"U"})"},
        {commands::set_global_settings("U", json::parse(R"({"b":1,"a":[true]})").as_object()),
         R"({"event":"setGlobalSettings","context":"U","payload":{"b":1,"a":[true]}})"},
        {commands::set_settings("C", json::parse(R"({"item":"1","label":null})")),
         R"({"event":"setSettings","context":"C","payload":{"item":"1","label":null}})"},
        {commands::get_settings("C"), R"({"event":"getSettings","context":"C"})"},
        {commands::set_title("C", "Hi \"x\""),
         R"({"event":"setTitle","context":"C","payload":{"title":"Hi \"x\"","image":null,"target":null,"state":null}})"},
        {commands::set_image("C", std::string("data:image/png;base64,AAAA")),
         R"({"event":"setImage","context":"C","payload":{"title":null,"image":"data:image/png;base64,AAAA","target":null,"state":null}})"},
        {commands::set_image("C", std::nullopt),
         R"({"event":"setImage","context":"C","payload":{"title":null,"image":null,"target":null,"state":null}})"},
        // Texts that need escapes, in the context and in the image.
        {commands::set_image("C\"\\", std::string("a\"b\\c\n\x01\x7f\xc3\xa9/")),
         R"({"event":"setImage","context":"C\"\\","payload":{"title":null,"image":"a\"b\\c\n\u0001)"
         "\x7f\xc3\xa9"
         R"(/","target":null,"state":null}})"},
        {commands::set_state("C", 1),
         R"({"event":"setState","context":"C","payload":{"state":1}})"},
        {commands::set_state("C", -2147483647 - 1),
         R"({"event":"setState","context":"C","payload":{"state":-2147483648}})"},
        {commands::show_ok("C"), R"({"event":"showOk","context":"C"})"},
        {commands::show_alert("C"), R"({"event":"showAlert","context":"C"})"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.got, c.expected);
}

}  // namespace
