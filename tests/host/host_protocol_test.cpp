/*
 * Checks both directions of the host protocol as plain text, with no link or connection involved.
 * Incoming frames go through decode_event, which gives an empty result for a frame it refuses and
 * otherwise an event whose members, settings and press edge are compared with expected values.
 * Outgoing frames come from the commands functions and are compared character by character, so
 * member order, nulls and escapes are part of what is fixed here. The cases sit mostly in tables,
 * and a failing one is reported with its frame text or event name.
 */
#include <gtest/gtest.h>

#include <array>
#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>
#include <cctype>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <string>

#include "host/host_commands.hpp"
#include "host/host_event.hpp"

namespace json = boost::json;
using namespace plugin::host;

namespace {

// The text of member `key` of `frame`, empty when absent.
std::string text_of(const json::object& frame, std::string_view key) {
    // A member that is present but not a string also gives an empty text, so the comparisons below
    // cannot tell it from an absent one.
    const json::value* v = frame.if_contains(key);
    return v && v->is_string() ? std::string(v->get_string()) : std::string();
}

// host_event_frames.json holds one frame of each event the host sends a plugin, written from the
// published plugin protocol rather than from the plugin's own table of names.
TEST(HostEvent, DecodesEveryEventOfTheProtocolAndTheMembersHandlersRelyOn) {
    // The macro must expand to the path of the frames file. If the file cannot be opened, the text
    // stays empty and json::parse throws, which fails the test instead of passing it with no
    // frames.
    std::ifstream file(VORN_HOST_EVENT_FRAMES);
    const std::string text{std::istreambuf_iterator<char>(file), {}};
    const json::array frames = json::parse(text).as_array();
    ASSERT_EQ(frames.size(), 20u);
    // Collects the decoded kinds. Two events mapped to one kind would leave this set smaller than
    // the number of frames, which the last check catches.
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
        // An event without the member must carry a null payload, which is what a default
        // json::value is.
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
        // A copy with only the name changed, such as KeyDown for keyDown, so that a refusal can
        // come from nothing but the name.
        json::object renamed = frame;
        renamed["event"] = other;
        EXPECT_FALSE(decode_event(json::serialize(renamed))) << other;
    }
    // Each event is a kind of its own.
    EXPECT_EQ(kinds.size(), frames.size());
}

// What dial and touch events carry besides their payload, and what a key's willAppear tells of
// where it is. Members of the wrong kind make a dial or touch event unusable; absent ones read
// as nothing turned, pushed or held.
TEST(HostEvent, DecodesTheDialMembersAndRefusesOnesThatDoNotFit) {
    // One frame and the dial members it must decode to, in the order of the columns below. An
    // empty tap means that no position was given.
    struct Case {
        const char* text;
        bool on_dial;
        std::int32_t ticks;
        bool pressed;
        bool hold;
        std::optional<std::array<std::int32_t, 2>> tap;
    };
    // on_dial follows the controller member and not the event name: dialRotate without a
    // controller reads as false, and a controller of 7 reads as false without the frame being
    // refused. Ticks beyond 32 bits are clamped to the nearest limit, so 99999999999 becomes
    // 2147483647. A null ticks or tapPos reads like an absent one. The lowest value is written as
    // -2147483647 - 1 because 2147483648 does not fit an int before the minus is applied.
    const Case cases[] = {
        {R"({"event":"willAppear","context":"C","payload":{"controller":"Encoder"}})", true, 0,
         false, false, std::nullopt},
        {R"({"event":"willAppear","context":"C","payload":{"controller":"Keypad"}})", false, 0,
         false, false, std::nullopt},
        {R"({"event":"willAppear","context":"C","payload":{"controller":7}})", false, 0, false,
         false, std::nullopt},
        {R"({"event":"willAppear","context":"C","payload":{}})", false, 0, false, false,
         std::nullopt},
        {R"({"event":"dialRotate","context":"C","payload":{"controller":"Encoder","ticks":3}})",
         true, 3, false, false, std::nullopt},
        {R"({"event":"dialRotate","context":"C","payload":{"ticks":-5,"pressed":true}})", false, -5,
         true, false, std::nullopt},
        {R"({"event":"dialRotate","context":"C","payload":{"ticks":99999999999}})", false,
         2147483647, false, false, std::nullopt},
        {R"({"event":"dialRotate","context":"C","payload":{"ticks":-99999999999}})", false,
         -2147483647 - 1, false, false, std::nullopt},
        {R"({"event":"dialRotate","context":"C","payload":{"ticks":null}})", false, 0, false, false,
         std::nullopt},
        {R"({"event":"dialPress","context":"C","payload":{"pressed":false}})", false, 0, false,
         false, std::nullopt},
        {R"({"event":"touchTap","context":"C","payload":{"tapPos":[0,99],"hold":true}})", false, 0,
         false, true, std::array<std::int32_t, 2>{0, 99}},
        {R"({"event":"touchTap","context":"C","payload":{"tapPos":null}})", false, 0, false, false,
         std::nullopt},
        // The same members mean nothing on other events.
        {R"({"event":"keyDown","context":"C","payload":{"ticks":"x","hold":1}})", false, 0, false,
         false, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto event = decode_event(c.text);
        ASSERT_TRUE(event);
        EXPECT_EQ(event->on_dial, c.on_dial);
        EXPECT_EQ(event->ticks, c.ticks);
        EXPECT_EQ(event->pressed, c.pressed);
        EXPECT_EQ(event->hold, c.hold);
        EXPECT_EQ(event->tap_position, c.tap);
    }
    // One unfit member refuses the whole event, even beside a good one, as with ticks 2 and
    // pressed "yes". Ticks must be written as an integer: 1e2 is a whole number, but the parser
    // stores it as a double. Nothing is converted to a boolean, neither 0 nor "true", and tapPos
    // must be an array of exactly two integers.
    for (const char* text : {
             R"({"event":"dialRotate","context":"C","payload":{"ticks":"2"}})",
             R"({"event":"dialRotate","context":"C","payload":{"ticks":1.5}})",
             R"({"event":"dialRotate","context":"C","payload":{"ticks":1e2}})",
             R"({"event":"dialRotate","context":"C","payload":{"ticks":2,"pressed":"yes"}})",
             R"({"event":"dialDown","context":"C","payload":{"pressed":0}})",
             R"({"event":"dialPress","context":"C","payload":{"pressed":[true]}})",
             R"({"event":"touchTap","context":"C","payload":{"hold":"true"}})",
             R"({"event":"touchTap","context":"C","payload":{"tapPos":[1]}})",
             R"({"event":"touchTap","context":"C","payload":{"tapPos":[1,2,3]}})",
             R"({"event":"touchTap","context":"C","payload":{"tapPos":[1.5,2]}})",
             R"({"event":"touchTap","context":"C","payload":{"tapPos":{"x":1,"y":2}}})",
         }) {
        EXPECT_FALSE(decode_event(text)) << text;
    }
}

TEST(HostEvent, TellsThePressesOfKeysAndDialsApart) {
    struct Case {
        const char* text;
        PressEdge edge;
    };
    // For dialPress the pressed member decides the edge, while keyDown, keyUp, dialDown and dialUp
    // need no payload. A dialRotate with pressed true gives none: it reports a turn made while the
    // dial is held down, and counting it as a press would add one for each such turn.
    const Case cases[] = {
        {R"({"event":"keyDown","context":"C"})", PressEdge::press},
        {R"({"event":"keyUp","context":"C"})", PressEdge::release},
        {R"({"event":"dialDown","context":"C"})", PressEdge::press},
        {R"({"event":"dialUp","context":"C"})", PressEdge::release},
        {R"({"event":"dialPress","context":"C","payload":{"pressed":true}})", PressEdge::press},
        {R"({"event":"dialPress","context":"C","payload":{"pressed":false}})", PressEdge::release},
        {R"({"event":"dialRotate","context":"C","payload":{"ticks":1,"pressed":true}})",
         PressEdge::none},
        {R"({"event":"touchTap","context":"C","payload":{"hold":true}})", PressEdge::none},
        {R"({"event":"willAppear","context":"C"})", PressEdge::none},
    };
    for (const auto& c : cases) {
        const auto event = decode_event(c.text);
        ASSERT_TRUE(event) << c.text;
        EXPECT_EQ(press_edge(*event), c.edge) << c.text;
    }
}

TEST(HostEvent, KeepsSendToPluginPayloadUnchangedAndToleratesMissingMembers) {
    auto event = decode_event(R"({"event":"sendToPlugin","payload":{"x":[1,{"y":null}]}})");
    ASSERT_TRUE(event);
    EXPECT_EQ(event->payload, json::parse(R"({"x":[1,{"y":null}]})"));
    EXPECT_EQ(event->action, "");
    // This payload has no settings member, so settings() gives null instead of throwing.
    EXPECT_TRUE(event->settings().is_null());

    auto bare = decode_event(R"({"event":"systemDidWakeUp"})");
    ASSERT_TRUE(bare);
    EXPECT_TRUE(bare->payload.is_null());
}

TEST(HostEvent, RefusesFramesItCannotUse) {
    // Refusal covers text that is not one complete JSON object, a missing or unknown event name,
    // and a known event whose context, action, device or payload has the wrong type. The number
    // check reaches any depth and is not limited to settings: one case hides the number in an
    // object within an array, another in the coordinates of a keyDown.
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
    // 1e308 is still below the largest double, about 1.8e308. The other number, -1e-400, is too
    // small for a double rather than too large, and it does not make the frame unusable.
    ASSERT_TRUE(event);
    EXPECT_EQ(event->settings().at("x"), 1e308);
}

TEST(HostCommands, WritesMembersInOrderWithNulls) {
    struct Case {
        std::string got;
        const char* expected;
    };
    // Titles and images share one payload of four members, where those not set are written as null
    // and not left out. Objects passed in keep their own member order, so b stays before a, and a
    // null label is kept. Empty texts are written too, as in the trigger description, whose four
    // texts become rotate, push, touch and longTouch in that order. In the escape case a newline
    // and byte 1 are escaped, while byte 7f, the two UTF-8 bytes and the slash pass through as
    // they are.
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
        {commands::set_feedback_layout("C", "layouts/figure.json"),
         R"({"event":"setFeedbackLayout","context":"C","payload":{"layout":"layouts/figure.json"}})"},
        {commands::set_feedback("C", json::parse(R"({"value":"1,234","full":7})").as_object()),
         R"({"event":"setFeedback","context":"C","payload":{"value":"1,234","full":7}})"},
        {commands::set_trigger_description("C", {"Turn", "", "Tap \"x\"", ""}),
         R"({"event":"setTriggerDescription","context":"C","payload":{"rotate":"Turn","push":"","touch":"Tap \"x\"","longTouch":""}})"},
    };
    // got is a std::string, so this compares contents even though expected is only a pointer.
    for (const auto& c : cases) EXPECT_EQ(c.got, c.expected);
}

}  // namespace
