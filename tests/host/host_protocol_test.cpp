/*
 * Checks the JSON text exchanged with the host in both directions: decode_event turns a frame into
 * an event or refuses it, and the functions in commands turn values into text to send. Decoded
 * payloads are compared as parsed JSON, where the order of object members does not matter.
 * Commands are compared as whole strings, so member order, spacing and escapes all count. The
 * tests share no state and can run in any order.
 */
#include <gtest/gtest.h>

#include <boost/json/parse.hpp>

#include "host/host_commands.hpp"
#include "host/host_event.hpp"

namespace json = boost::json;
using namespace plugin::host;

namespace {

TEST(HostEvent, DecodesEveryEventAndTheMembersHandlersRelyOn) {
    // Each row is checked both ways: the name must decode to the kind, and event_name must give
    // the name back. A new EventKind needs a row here, because the loop cannot notice a kind that
    // the table lacks.
    const std::vector<std::pair<const char*, EventKind>> names = {
        {"didReceiveSettings", EventKind::did_receive_settings},
        {"didReceiveGlobalSettings", EventKind::did_receive_global_settings},
        {"keyDown", EventKind::key_down},
        {"keyUp", EventKind::key_up},
        {"dialRotate", EventKind::dial_rotate},
        {"dialPress", EventKind::dial_press},
        {"touchTap", EventKind::touch_tap},
        {"willAppear", EventKind::will_appear},
        {"willDisappear", EventKind::will_disappear},
        {"titleParametersDidChange", EventKind::title_parameters_did_change},
        {"deviceDidConnect", EventKind::device_did_connect},
        {"deviceDidDisconnect", EventKind::device_did_disconnect},
        {"applicationDidLaunch", EventKind::application_did_launch},
        {"applicationDidTerminate", EventKind::application_did_terminate},
        {"systemDidWakeUp", EventKind::system_did_wake_up},
        {"propertyInspectorDidAppear", EventKind::property_inspector_did_appear},
        {"propertyInspectorDidDisappear", EventKind::property_inspector_did_disappear},
        {"sendToPlugin", EventKind::send_to_plugin},
    };
    for (const auto& [name, kind] : names) {
        SCOPED_TRACE(name);
        // Every kind gets the same members, whether or not it has a use for them, so one set of
        // checks serves the whole table. The first piece is a std::string because two plain
        // literals cannot be joined with +.
        auto event = decode_event(std::string(R"({"event":")") + name +
                                  R"(","action":"a.b","context":"C","device":"D",)"
                                  R"("payload":{"settings":{"k":1},"application":"app"}})");
        // The checks below dereference the event, so a failed decode has to end the test here.
        ASSERT_TRUE(event);
        EXPECT_EQ(event->kind, kind);
        EXPECT_EQ(event_name(kind), name);
        EXPECT_EQ(event->action, "a.b");
        EXPECT_EQ(event->context, "C");
        EXPECT_EQ(event->device, "D");
        EXPECT_EQ(event->settings(), json::parse(R"({"k":1})"));
        EXPECT_EQ(event->application(), "app");
        // Nothing in the frame speaks of a double press, so the flag must come out false for every
        // kind.
        EXPECT_FALSE(event->double_press);
    }
}

TEST(HostEvent, KeepsSendToPluginPayloadUnchangedAndToleratesMissingMembers) {
    // This frame has no action and its payload has no settings. The first must read as an empty
    // string and the second as a JSON null, while the nested array and null in the payload come
    // through whole.
    auto event = decode_event(R"({"event":"sendToPlugin","payload":{"x":[1,{"y":null}]}})");
    ASSERT_TRUE(event);
    EXPECT_EQ(event->payload, json::parse(R"({"x":[1,{"y":null}]})"));
    EXPECT_EQ(event->action, "");
    EXPECT_TRUE(event->settings().is_null());

    // A frame with no payload at all is still accepted, unlike one whose payload is a string,
    // which the next test expects to be refused.
    auto bare = decode_event(R"({"event":"systemDidWakeUp"})");
    ASSERT_TRUE(bare);
    EXPECT_TRUE(bare->payload.is_null());
}

TEST(HostEvent, RefusesFramesItCannotUse) {
    // The rows go from text that is not JSON, through JSON of the wrong shape, to members of the
    // wrong type. A member may be absent, but one present with the wrong type refuses the whole
    // frame: "context":5 is not read as an empty context.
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
    // 1e308 is below the largest double, about 1.8e308, so it is kept. -1e-400 is too small for a
    // double, yet the frame still decodes: overflow refuses a frame, underflow does not.
    ASSERT_TRUE(event);
    EXPECT_EQ(event->settings().at("x"), 1e308);
}

TEST(HostCommands, WritesMembersInOrderWithNulls) {
    struct Case {
        std::string got;
        const char* expected;
    };
    // All commands run while this table is built, before the first comparison. The payload
    // {"b":1,"a":[true]} must keep b before a, so sorting the members would fail. In the escape
    // case only the quote, the backslash and the control characters below 0x20 are escaped; 0x7f,
    // the UTF-8 bytes and the slash pass as they are. Those raw bytes sit in an ordinary literal
    // because a raw string would not interpret \x.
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
