/*
 * Checks the link state that the plugin sends to an open settings page: how many web apps are
 * connected and how long ago the last vault update came. The tests start the plugin with stored
 * tokens, open a page through the fake host, then connect, feed and close web apps. next_link
 * waits for one message that fits a condition, while frames_of counts over the frames the host
 * holds, which is how a test shows that something was not sent or not sent too often.
 */
#include <boost/json/parse.hpp>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "e2e/companion_fixture.hpp"

namespace plugin::test {
namespace {

namespace json = boost::json;
constexpr std::string_view vault = "com.vorn.streamdeck.vault";
constexpr std::string_view app = "com.vorn.streamdeck.app";

using LinkState = CompanionTest;

// The frames the host received whose "event" is `event` and "context" `context`.
std::vector<json::object> frames_of(const FakeHost& host, std::string_view event,
                                    std::string_view context) {
    std::vector<json::object> found;
    for (const std::string& text : host.frames()) {
        json::object frame = json::parse(text).as_object();
        const json::string* kind = frame.at("event").if_string();
        // "context" is looked up without throwing because not every frame to the host has one;
        // "event" is required, and at() throws without it.
        const json::value* of = frame.if_contains("context");
        const json::string* key = of ? of->if_string() : nullptr;
        // kind and key point into frame, so they have to be compared before it is moved away.
        if (kind && *kind == event && key && *key == context) found.push_back(std::move(frame));
    }
    return found;
}

// The next message to the page of `context` whose link matches `match`.
json::object next_link(FakeHost& host, std::string_view context,
                       const std::function<bool(const json::object&)>& match) {
    auto frame = host.wait_for([&](const json::value& v) {
        // The event is tested first: && stops there for other frames, whose missing "payload" or
        // "link" would make at() throw.
        const auto& o = v.as_object();
        return o.at("event") == "sendToPropertyInspector" &&
               o.at("context") == json::string_view(context) &&
               match(o.at("payload").at("link").as_object());
    });
    // A timeout fails the test but does not stop it. The caller gets an empty object, on which a
    // later at() throws.
    EXPECT_TRUE(frame) << "no such message to " << context;
    return frame ? frame->at("payload").at("link").as_object() : json::object{};
}

bool web_apps(const json::object& link, std::int64_t count) {
    return link.at("webApps") == count;
}

TEST_F(LinkState, AnOpenPageSeesWebAppsConnectUpdateAndGoWithoutAGlobalWrite) {
    // Paired clients: connecting publishes nothing, so any global write would be the link's.
    start(json::object{{"tokens", {{"web", "T"}, {"tablet", "U"}}}});
    host.send(host_event::property_inspector("propertyInspectorDidAppear", app, "A1"));
    host.send(host_event::property_inspector("propertyInspectorDidAppear", vault, "V1"));

    // Opening the page is enough to get the state, before any web app has connected. The whole
    // frame is compared, so an extra field would fail too.
    auto appeared = host.wait_for_event("sendToPropertyInspector", "V1");
    ASSERT_TRUE(appeared);
    EXPECT_EQ(
        *appeared,
        (json::object{
            {"action", vault},
            {"event", "sendToPropertyInspector"},
            {"context", "V1"},
            {"payload",
             {{"link", {{"webApps", 0}, {"updateAgeMs", nullptr}, {"portTaken", nullptr}}}}}}));

    // Each connection is awaited before the next, so that the counts 1 and 2 are both seen rather
    // than merged into one message.
    auto web = connect("/web");
    next_link(host, "V1", [](const json::object& l) { return web_apps(l, 1); });
    auto tablet = connect("/tablet");
    auto both = next_link(host, "V1", [](const json::object& l) { return web_apps(l, 2); });
    // Connecting is not an update: the age stays null until vault data arrives.
    EXPECT_TRUE(both.at("updateAgeMs").is_null());

    web->send(R"({"action":"vorn:update","data":{"vault":{"vault":10}}})");
    auto updated =
        next_link(host, "V1", [](const json::object& l) { return !l.at("updateAgeMs").is_null(); });
    EXPECT_EQ(updated.at("webApps"), 2);
    // The bound is loose for slow machines, yet tells an age from a clock time, which in
    // milliseconds would be far larger.
    EXPECT_LT(updated.at("updateAgeMs").to_number<double>(), 10000);

    web->close();
    next_link(host, "V1", [](const json::object& l) { return web_apps(l, 1); });
    tablet->close();
    auto gone = next_link(host, "V1", [](const json::object& l) { return web_apps(l, 0); });
    // The age of the last update outlives the web apps: with none connected it is still a number.
    EXPECT_FALSE(gone.at("updateAgeMs").is_null());

    // The open-app key works without the web app: its page is sent nothing. The update's is
    // the only global write.
    EXPECT_EQ(frames_of(host, "sendToPropertyInspector", "A1").size(), 0u);
    std::size_t global_writes = 0;
    for (const std::string& text : host.frames()) {
        if (json::parse(text).at("event") == "setGlobalSettings") ++global_writes;
    }
    EXPECT_EQ(global_writes, 1u);
}

TEST_F(LinkState, AFloodOfUpdatesReachesAnOpenPageAtMostOnceASecond) {
    start(json::object{{"tokens", {{"web", "T"}}}});
    host.send(host_event::property_inspector("propertyInspectorDidAppear", vault, "V1"));
    auto web = connect("/web");
    next_link(host, "V1", [](const json::object& l) { return web_apps(l, 1); });
    // Counted once the connection has been reported, so that the messages for opening and
    // connecting are not charged to the flood.
    const std::size_t before = frames_of(host, "sendToPropertyInspector", "V1").size();

    const auto flood_start = std::chrono::steady_clock::now();
    // Each update carries a different value, 0 to 399, so none repeats the one before it.
    for (int i = 0; i < 400; ++i) {
        web->send(R"({"action":"vorn:update","data":{"vault":{"vault":)" + std::to_string(i) +
                  "}}}");
    }
    ASSERT_TRUE(web->wait_sent());
    // The last update's message comes at most an interval after it; then the page is quiet.
    auto last =
        next_link(host, "V1", [](const json::object& l) { return !l.at("updateAgeMs").is_null(); });
    EXPECT_EQ(last.at("webApps"), 1);
    // Longer than two intervals, so a message held back to the end of its second still arrives and
    // is counted.
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));
    // The time includes the sleep. A flood of 0.5 s gives about 3.0 s in all, and so at most 4
    // messages.
    const auto seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - flood_start).count();
    const auto messages = frames_of(host, "sendToPropertyInspector", "V1");
    const std::size_t during = messages.size() - before;
    EXPECT_GE(during, 1u);
    // One at once, then at most one at the end of each second.
    EXPECT_LE(static_cast<double>(during), seconds + 1.0) << during << " in " << seconds << " s";
    EXPECT_LT(messages.back().at("payload").at("link").at("updateAgeMs").to_number<double>(),
              10000);
}

}  // namespace
}  // namespace plugin::test
