/*
 * Drives a launched plugin from both sides: a fake host sends it key and settings events, while
 * fake web-app clients on the companion port take the frames it sends out. `start` has to come
 * first, since it sets `plugin` and waits until the host connection is up. `sync` and
 * `expect_still_serving` draw numbers from one counter, so no marker repeats within a test and a
 * late frame cannot pass for a newer one.
 */
#include "e2e/companion_fixture.hpp"

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>

namespace plugin::test {
namespace json = boost::json;

// With `std::nullopt` the plugin's getGlobalSettings stays unanswered until the test calls
// `load_global_settings` itself. A failed ASSERT leaves only this function; the calling test runs
// on.
void CompanionTest::start(std::optional<json::object> stored) {
    plugin = &launch(PluginProcess::host_args(host.port()),
                     {
                         {"VORN_COMPANION_PORT", std::to_string(port)},
                         {"VORN_APP_URL", app_url},
                         {"VORN_APP_BETA_URL", beta_url},
                     },
                     working_dir);
    ASSERT_TRUE(host.wait_connected());
    ASSERT_TRUE(host.wait_for_event("getGlobalSettings"));
    if (stored) load_global_settings(*stored);
}

void CompanionTest::load_global_settings(const json::object& stored) {
    host.send(host_event::did_receive_global_settings(stored));
}

std::unique_ptr<FakeWebApp> CompanionTest::connect(std::string path, WebAppOptions options) {
    options.path = std::move(path);
    auto client = std::make_unique<FakeWebApp>(port, std::move(options));
    // EXPECT rather than ASSERT, which cannot be used in a function that returns a value. A
    // refused client is returned too.
    EXPECT_TRUE(client->connect()) << "refused with " << client->refused_status();
    return client;
}

void CompanionTest::key_down(std::string_view action, std::string_view context,
                             json::value settings) {
    host.send(host_event::key_down(action, context, std::move(settings)));
}

void CompanionTest::key_up(std::string_view action, std::string_view context) {
    host.send(host_event::key_up(action, context));
}

void CompanionTest::press(std::string_view action, std::string_view context, json::value settings) {
    key_down(action, context, std::move(settings));
    key_up(action, context);
}

std::vector<std::string> CompanionTest::sync(const std::vector<FakeWebApp*>& clients) {
    std::vector<std::string> skipped;
    auto is_marker = [](const std::string& frame) {
        return frame.find("\"sync-") != std::string::npos;
    };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    std::vector<FakeWebApp*> waiting = clients;
    while (!waiting.empty()) {
        // Checked once a round, and a round waits up to 100 ms for each silent client, so the
        // limit can be overrun a little.
        if (std::chrono::steady_clock::now() > deadline) {
            ADD_FAILURE() << "clients never registered";
            return skipped;
        }
        const std::string marker = "sync-" + std::to_string(markers_++);
        key_down("com.vorn.streamdeck.search", "SYNC", json::object{{"search", marker}});
        // Any marker will do here, even one from an earlier round: receiving it shows the client
        // is registered. A client that stays silent is kept for the next round's press.
        std::erase_if(waiting, [&](FakeWebApp* client) {
            while (auto frame = client->next_frame(std::chrono::milliseconds(100))) {
                if (is_marker(*frame)) return true;
                skipped.push_back(std::move(*frame));
            }
            return false;
        });
    }
    // Every client is registered now, so each receives this marker after all earlier ones.
    const std::string last = "\"sync-" + std::to_string(markers_++) + "\"";
    // `last` holds the quotes so that sync-1 is not found inside sync-12; the key's setting goes
    // without them. For "sync-3" in quotes, 8 characters, substr(1, 6) gives sync-3.
    key_down("com.vorn.streamdeck.search", "SYNC",
             json::object{{"search", last.substr(1, last.size() - 2)}});
    for (FakeWebApp* client : clients) {
        for (;;) {
            auto frame = client->next_frame();
            if (!frame) {
                ADD_FAILURE() << "the last marker never arrived";
                return skipped;
            }
            if (frame->find(last) != std::string::npos) break;
            // A client registered early still has the markers of later rounds queued; these are
            // dropped.
            if (!is_marker(*frame)) skipped.push_back(std::move(*frame));
        }
    }
    return skipped;
}

json::object CompanionTest::next_global_write() {
    auto frame = host.wait_for_event("setGlobalSettings");
    EXPECT_TRUE(frame) << "no setGlobalSettings";
    if (!frame) return {};
    // Takes the very next frame, so anything sent between the two fails the check.
    auto next = host.next_frame();
    EXPECT_TRUE(next && next->find("\"getGlobalSettings\"") != std::string::npos)
        << "setGlobalSettings not followed by getGlobalSettings: " << next.value_or("(none)");
    return frame->at("payload").as_object();
}

json::value CompanionTest::next_settings_write(std::string_view context) {
    auto frame = host.wait_for_event("setSettings", context);
    EXPECT_TRUE(frame) << "no setSettings for " << context;
    if (!frame) return {};
    auto next = host.next_frame();
    // Compares the whole text, so an extra member or another member order fails too.
    EXPECT_EQ(next.value_or("(none)"),
              json::serialize(json::object{{"event", "getSettings"}, {"context", context}}));
    return frame->at("payload");
}

void CompanionTest::expect_still_serving(FakeWebApp& client) {
    const std::string marker = "alive-" + std::to_string(markers_++);
    client.send(json::object{{"action", "vorn:update"}, {"data", {{"marker", marker}}}});
    // Writes without this marker are passed over, so an earlier one still queued does not count.
    auto written = host.wait_for([&](const json::value& v) {
        const auto* o = v.if_object();
        if (!o || o->at("event") != "setGlobalSettings") return false;
        const auto* m = o->at("payload").as_object().if_contains("marker");
        return m && *m == json::value(marker);
    });
    EXPECT_TRUE(written) << "the next valid message was not handled";
    EXPECT_TRUE(plugin->running());
}

}  // namespace plugin::test
