/*
 * Presses the refresh, search and randomize keys and checks the exact text each client receives
 * and the acknowledgement the host gets. Clients are synced first, because a request reaches
 * registered connections only. A press goes in through the fake host, its request is read from the
 * web client, and showOk or showAlert is then awaited under the key's context.
 */
#include <boost/json/parse.hpp>

#include "e2e/companion_fixture.hpp"

namespace plugin::test {
namespace {

namespace json = boost::json;

using CompanionKeys = CompanionTest;

TEST_F(CompanionKeys, RefreshReachesPairedAndUnpairedClients) {
    // The token is stored under the client's id, which is its path without the slash. It is what
    // adds the token member to that client's copy of the request.
    start(json::object{{"tokens", {{"paired", "T"}}}});
    auto paired = connect("/paired");
    auto other = connect("/other");
    sync({paired.get(), other.get()});

    press("com.vorn.streamdeck.refresh", "R1");
    EXPECT_EQ(paired->next_frame(), R"({"token": "T", "action": "refresh"})");
    EXPECT_EQ(other->next_frame(), R"({"action": "refresh"})");
    EXPECT_TRUE(host.wait_for_event("showOk", "R1"));
}

TEST_F(CompanionKeys, SearchAndRandomizeSendTheirFieldsOrAlert) {
    // Search needs a string, and an empty one will do; missing, null or a number alerts. Optional
    // fields that are absent are sent as null, as is a weaponsOnly of the wrong type, and members
    // the action does not know are left out.
    struct Case {
        const char* action;
        const char* settings;
        const char* request;  // null: the key alerts and sends nothing
        const char* ack;
    } cases[] = {
        {"search", R"({"search":"x"})",
         R"({"action": "search", "search":"x","page":null,"pullItems":null})", "showOk"},
        {"search", R"({"search":""})",
         R"({"action": "search", "search":"","page":null,"pullItems":null})", "showOk"},
        {"search", R"({"search":"is:\"a\"","page":"p","pullItems":true,"other":1})",
         R"({"action": "search", "search":"is:\"a\"","page":"p","pullItems":true})", "showOk"},
        {"search", R"({})", nullptr, "showAlert"},
        {"search", R"({"search":null,"page":"p"})", nullptr, "showAlert"},
        {"search", R"({"search":5})", nullptr, "showAlert"},
        {"randomize", R"({})", R"({"action": "randomize", "weaponsOnly":null})", "showOk"},
        {"randomize", R"({"weaponsOnly":true})", R"({"action": "randomize", "weaponsOnly":true})",
         "showOk"},
        {"randomize", R"({"weaponsOnly":false})", R"({"action": "randomize", "weaponsOnly":false})",
         "showOk"},
        {"randomize", R"({"weaponsOnly":"yes"})", R"({"action": "randomize", "weaponsOnly":null})",
         "showOk"},
        {"refresh", R"({"ignored":1})", R"({"action": "refresh"})", "showOk"},
    };
    start();
    auto web = connect("/web");
    sync({web.get()});

    int n = 0;
    for (const auto& c : cases) {
        // A context for each row ties the acknowledgement to this press and not to an earlier one.
        const std::string context = "K" + std::to_string(n++);
        SCOPED_TRACE(std::string(c.action) + " " + c.settings);
        press(std::string("com.vorn.streamdeck.") + c.action, context, json::parse(c.settings));
        if (c.request) {
            EXPECT_EQ(web->next_frame(), c.request);
        }
        // The acknowledgement comes last (search: in the same task as the request; the others:
        // on the release), so nothing of this press can follow the next one's request.
        EXPECT_TRUE(host.wait_for_event(c.ack, context));
    }
    // Nothing was sent for the alerting presses: the next request is the next frame.
    press("com.vorn.streamdeck.refresh", "LAST");
    EXPECT_EQ(web->next_frame(), R"({"action": "refresh"})");
}

}  // namespace
}  // namespace plugin::test
