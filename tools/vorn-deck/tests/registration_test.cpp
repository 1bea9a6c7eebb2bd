/*
 * Checks which first frames check_registration accepts, given the uuids and event name currently
 * expected. The first test runs a table of frames against one fixed expectation; the second
 * changes the expectation between calls, from nothing expected to a plugin with its own event
 * name. A refusal is an empty optional, never an exception, even for text that is not valid JSON.
 */
#include "registration.hpp"

#include <gtest/gtest.h>

namespace vorn_deck {
namespace {

TEST(Registration, OnlyTheExpectedEventAndUuidRegister) {
    ExpectedRegistrations expected;
    // The event names keep their defaults here, so only the uuids are set.
    expected.plugin_uuid = "A1B2C3";
    expected.inspector_uuid = "D4E5F6";
    struct Case {
        const char* frame;
        // Empty when the frame must be refused.
        std::optional<Registrant> registrant;
    };
    // Member order and extra members do not matter, but the event name is case-sensitive and must
    // pair with its own uuid. Wrong types, a missing member, a top-level array or string and a
    // cut-off object are refused as well.
    const Case cases[] = {
        {R"({"event":"registerPlugin","uuid":"A1B2C3"})", Registrant::plugin},
        {R"({"uuid":"A1B2C3","event":"registerPlugin","extra":1})", Registrant::plugin},
        {R"({"event":"registerPropertyInspector","uuid":"D4E5F6"})", Registrant::inspector},
        // Right event, wrong uuid; and each uuid under the other's event.
        {R"({"event":"registerPlugin","uuid":"A1B2C4"})", std::nullopt},
        {R"({"event":"registerPlugin","uuid":"D4E5F6"})", std::nullopt},
        {R"({"event":"registerPropertyInspector","uuid":"A1B2C3"})", std::nullopt},
        {R"({"event":"registerplugin","uuid":"A1B2C3"})", std::nullopt},
        // Another command first, or no registration at all.
        {R"({"event":"getGlobalSettings","context":"A1B2C3"})", std::nullopt},
        {R"({"event":"registerPlugin"})", std::nullopt},
        {R"({"uuid":"A1B2C3"})", std::nullopt},
        {R"({"event":"registerPlugin","uuid":null})", std::nullopt},
        {R"({"event":"registerPlugin","uuid":42})", std::nullopt},
        {R"({"event":["registerPlugin"],"uuid":"A1B2C3"})", std::nullopt},
        {R"(["registerPlugin","A1B2C3"])", std::nullopt},
        {R"("registerPlugin")", std::nullopt},
        {R"({"event":"registerPlugin","uuid":"A1B2C3")", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(check_registration(c.frame, expected), c.registrant) << c.frame;
    }
}

TEST(Registration, NoInspectorShownAndNoPluginStartedRegisterNobody) {
    // Neither uuid has been set, so both kinds of registration must be refused.
    ExpectedRegistrations expected;  // no plugin started yet, no inspector shown
    EXPECT_EQ(check_registration(R"({"event":"registerPlugin","uuid":""})", expected),
              std::nullopt);
    EXPECT_EQ(check_registration(R"({"event":"registerPropertyInspector","uuid":""})", expected),
              std::nullopt);

    // From here a plugin is expected, under a custom event name that replaces the default instead
    // of adding to it.
    expected.plugin_uuid = "A1B2C3";
    expected.plugin_event = "registerVornPlugin";
    // The event named on the plugin's command line is the one that counts.
    EXPECT_EQ(check_registration(R"({"event":"registerVornPlugin","uuid":"A1B2C3"})", expected),
              Registrant::plugin);
    // The uuid is right, but the default event name no longer counts.
    EXPECT_EQ(check_registration(R"({"event":"registerPlugin","uuid":"A1B2C3"})", expected),
              std::nullopt);
}

}  // namespace
}  // namespace vorn_deck
