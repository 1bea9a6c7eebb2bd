/*
 * Drives the running plugin through a fake host and fake web app clients to check that its local
 * WebSocket port turns away unwelcome peers and keeps serving the others. A test starts the
 * plugin, sends it bad handshakes, plain HTTP or malformed frames, and uses expect_still_serving
 * on a good connection to show that nothing else was disturbed. The port test runs two plugin
 * processes under two hosts, and there the order matters: the first copy must hold the port before
 * the second is launched, and must exit before the second can serve.
 */
#include <boost/json/serialize.hpp>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <thread>

#include "e2e/companion_fixture.hpp"

namespace plugin::test {
namespace {

namespace json = boost::json;

using CompanionGuard = CompanionTest;

// Origin and Host are judged separately and both must pass. An origin matches by scheme, host and
// port, ignoring case and with 443 as the https default: APP.vorn.test:443 is accepted, while
// beta.vorn.test without its 8443 is refused. A client that sends no Origin at all is let in.
TEST_F(CompanionGuard, OnlyTheWebAppsOriginsAndLocalHostNamesMayConnect) {
    const std::string p = std::to_string(port);
    struct Case {
        std::optional<std::string> origin;
        std::optional<std::string> host_header;
        int refused;  // 0: accepted
    } cases[] = {
        {std::nullopt, std::nullopt, 0},
        {"https://app.vorn.test", std::nullopt, 0},
        {"https://APP.vorn.test:443", std::nullopt, 0},
        {"https://beta.vorn.test:8443", std::nullopt, 0},
        {std::nullopt, "localhost:" + p, 0},
        {"https://app.vorn.test", "LocalHost:" + p, 0},
        {"https://evil.example", std::nullopt, 403},
        {"https://app.vorn.test.evil.example", std::nullopt, 403},
        {"http://app.vorn.test", std::nullopt, 403},
        {"https://beta.vorn.test", std::nullopt, 403},
        {"null", std::nullopt, 403},
        {"", std::nullopt, 403},
        {std::nullopt, "evil.example:" + p, 403},
        {std::nullopt, "127.0.0.1:1", 403},
        {std::nullopt, "127.0.0.1", 403},
        {std::nullopt, "", 403},
    };
    start();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.origin.value_or("(no origin)") + " / " + c.host_header.value_or("(host)"));
        FakeWebApp client(port, {"/x", c.origin, c.host_header});
        // A 403 row needs both a failed connect and that status, so a connection that merely drops
        // does not pass as a refusal.
        EXPECT_EQ(client.connect(), c.refused == 0);
        EXPECT_EQ(client.refused_status(), c.refused);
    }
    auto web = connect("/web");
    expect_still_serving(*web);
}

// 426 is HTTP's Upgrade Required, the answer to a request that does not ask for a WebSocket.
TEST_F(CompanionGuard, PlainHttpRequestsGetAnErrorStatus) {
    start();
    auto web = connect("/web");  // the server is up
    EXPECT_EQ(http_status(port, "GET", "/"), 426);
    EXPECT_EQ(http_status(port, "POST", "/web"), 426);
    expect_still_serving(*web);
}

// A port that another program holds (here a second copy of the plugin, under another host)
// does not end the plugin: it says so once on standard error, draws its keys from the stored
// settings, tells the settings pages, tries again (every 200 ms here, VORN_COMPANION_RETRY_MS)
// and serves the web app once the port is free.
TEST_F(CompanionGuard, APortTakenByAnotherProgramIsWaitedForWhileTheKeysDraw) {
    start();
    // This connection proves that the first copy has bound the port. Without it the second copy
    // could start early enough to win the port itself.
    auto web = connect("/web");

    FakeHost second_host;
    PluginProcess& second = launch(PluginProcess::host_args(second_host.port()),
                                   {{"VORN_COMPANION_PORT", std::to_string(port)},
                                    {"VORN_COMPANION_RETRY_MS", "200"},
                                    {"VORN_APP_URL", app_url},
                                    {"VORN_APP_BETA_URL", beta_url}});
    ASSERT_TRUE(second_host.wait_connected());
    ASSERT_TRUE(second_host.wait_for_event("getGlobalSettings"));
    second_host.send(host_event::did_receive_global_settings(json::object{{"farmingMode", true}}));
    second_host.send(host_event::will_appear("com.vorn.streamdeck.farming-mode", "F"));
    auto state = second_host.wait_for_event("setState", "F");
    ASSERT_TRUE(state);
    // farmingMode true draws as state 1. The port is still taken here, so drawing cannot be
    // waiting for it.
    EXPECT_EQ(state->at("payload").at("state"), 1);

    // The page's line names the port taken.
    auto link_of = [&](const std::function<bool(const json::value&)>& match) {
        auto frame = second_host.wait_for(
            [&](const json::value& v) {
                // The event is tested first because at() throws on a missing member, and frames of
                // other events need not have a context or a link.
                return v.at("event") == "sendToPropertyInspector" && v.at("context") == "V" &&
                       match(v.at("payload").at("link").at("portTaken"));
            },
            std::chrono::seconds(20));
        return frame.has_value();
    };
    second_host.send(host_event::property_inspector("propertyInspectorDidAppear",
                                                    "com.vorn.streamdeck.vault", "V"));
    EXPECT_TRUE(link_of([&](const json::value& taken) { return taken == port; }));

    // Several tries later, the reason was written once; the other copy serves on.
    std::this_thread::sleep_for(std::chrono::seconds(1));
    // At one try every 200 ms, the second slept above covers about five tries.
    const std::string binding = "error binding to 127.0.0.1:" + std::to_string(port) + ": ";
    const std::string err = second.err();
    ASSERT_NE(err.find(binding), std::string::npos) << err;
    // The search resumes one character past the first match, so npos means the text occurs exactly
    // once. It relies on the assert above: with no first match, npos + 1 would wrap to 0.
    EXPECT_EQ(err.find(binding, err.find(binding) + 1), std::string::npos) << err;
    EXPECT_TRUE(second.running());
    expect_still_serving(*web);

    // The other program ends: the port is this plugin's, and the line is as before.
    host.close();
    // The first copy ends with code 0 when its host closes, and its exit frees the port.
    EXPECT_EQ(plugin->wait_exit(), 0);
    EXPECT_TRUE(link_of([](const json::value& taken) { return taken.is_null(); }));
    EXPECT_NE(second.err().find("listening on 127.0.0.1:" + std::to_string(port) + " now\n"),
              std::string::npos)
        << second.err();
    auto again = connect("/again");
    std::optional<std::string> request;
    // A press handled before the new client is registered would not reach it, so the press is
    // repeated. 200 tries of 100 ms limit the wait to about 20 seconds.
    for (int n = 0; !request && n < 200; ++n) {
        second_host.send(host_event::key_down("com.vorn.streamdeck.refresh", "R"));
        request = again->next_frame(std::chrono::milliseconds(100));
    }
    EXPECT_EQ(request, R"({"action": "refresh"})");
    EXPECT_TRUE(second.running());
}

TEST_F(CompanionGuard, HostileFramesAreSkippedAndTheConnectionGoesOn) {
    const char* frames[] = {
        "",
        "{",
        "not json at all",
        "[1,2,3]",
        "null",
        R"({"action":"vorn:update"})",
        R"({"action":"vorn:update","data":"x"})",
        R"({"action":"vorn:update","action":"vorn:update","data":{}})",
        R"({"action":"vorn:update","data":{"equippedItems":"not a list"}})",
        R"({"action":"vorn:update","data":{"equippedItems":[1,null]}})",
        R"({"action":"vorn:explode","data":{}})",
        R"({"action":"vorn:item-update","data":{"context":"NOKEY","equipped":true}})",
        R"({"action":"vorn:item-update","data":{"context":5,"equipped":true}})",
        R"({"action":"vorn:selection","data":{"selectionType":"item","selection":)"
        R"({"item":"1","label":"L","subtitle":"S","inventory":true}}})",
        R"({"action":"vorn:selection","data":{"selectionType":"loadout","selection":)"
        R"({"loadout":"1","label":"L"}}})",
        R"({"action":"authorization:confirm","data":{"token":["x"]}})",
    };
    start();
    auto web = connect("/web");
    // The second client stays connected to the end, because the first is closed by the oversized
    // message below.
    auto other = connect("/other");
    for (const char* frame : frames) {
        SCOPED_TRACE(frame);
        web->send(std::string(frame));
        expect_still_serving(*web);
    }
    // As text this would be a valid update; only the binary frame type makes it unwelcome.
    web->send_binary(R"({"action":"vorn:update","data":{"binary":true}})");
    expect_still_serving(*web);
    EXPECT_TRUE(web->is_open());

    // Deep nesting and a message of exactly 1 MiB are still read.
    web->send(std::string(10000, '[') + std::string(10000, ']'));
    expect_still_serving(*web);
    const std::string head = R"({"action":"vorn:update","data":{"marker":"big","pad":")";
    const std::string tail = R"("}})";
    // The pad fills the message to the exact limit: 1,048,576 bytes less 54 of head and 3 of tail
    // leaves 1,048,519.
    std::string big = head + std::string((1 << 20) - head.size() - tail.size(), 'x') + tail;
    web->send(big);
    // The marker coming back in a global write proves that the message was read, not just
    // tolerated. Earlier writes may lack the member, hence if_contains.
    EXPECT_TRUE(host.wait_for([](const json::value& v) {
        const auto& o = v.as_object();
        if (o.at("event") != "setGlobalSettings") return false;
        const auto* m = o.at("payload").as_object().if_contains("marker");
        return m && *m == "big";
    }));
    EXPECT_TRUE(web->is_open());

    // One byte more closes that connection only.
    big.insert(head.size(), "x");
    // The extra byte went into the pad, so the JSON is still valid and size alone closes the
    // connection.
    web->send(big);
    EXPECT_TRUE(web->wait_closed());
    expect_still_serving(*other);

    // So does a text frame that is not UTF-8: the WebSocket protocol fails such a connection.
    auto garbled = connect("/garbled");
    garbled->send("\xff\xfe");
    EXPECT_TRUE(garbled->wait_closed());
    expect_still_serving(*other);
}

}  // namespace
}  // namespace plugin::test
