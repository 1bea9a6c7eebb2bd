// The global settings document under several writers, with a host that stores it and echoes it
// (late, or at once): the plugin is its only writer, so the host must end up holding every
// writer's last value, and the document never grows past its limit.
#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>
#include <thread>

#include "e2e/companion_fixture.hpp"

namespace plugin::test {
namespace {

namespace json = boost::json;
using namespace std::chrono_literals;

std::string update(json::object data) {
    return json::serialize(json::object{{"action", "vorn:update"}, {"data", std::move(data)}});
}

std::string confirm(std::string_view token) {
    return json::serialize(
        json::object{{"action", "authorization:confirm"}, {"data", {{"token", token}}}});
}

class GlobalSettings : public CompanionTest {
protected:
    // Starts the plugin against a host that keeps the document, answering after `delay`.
    void start_with_store(json::object stored, std::chrono::milliseconds delay = {}) {
        start(std::nullopt);
        host.keep_global_settings(std::move(stored), delay);
    }

    // Waits until the host's stored document satisfies `done`; false after `timeout`.
    bool wait_stored(const std::function<bool(const json::object&)>& done,
                     std::chrono::milliseconds timeout = 30s) {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (std::chrono::steady_clock::now() < deadline) {
            if (done(host.stored_global_settings())) return true;
            std::this_thread::sleep_for(20ms);
        }
        return false;
    }

    std::vector<std::unique_ptr<FakeWebApp>> connect_all(const std::vector<std::string>& ids) {
        std::vector<std::unique_ptr<FakeWebApp>> clients;
        std::vector<FakeWebApp*> raw;
        for (const auto& id : ids) {
            clients.push_back(connect("/" + id));
            raw.push_back(clients.back().get());
        }
        sync(raw);
        return clients;
    }
};

// Echoes of earlier writes arrive while newer writes are made: none of them rolls a member back.
TEST_F(GlobalSettings, ALateHostNeverGetsAnOlderValueBack) {
    start_with_store(json::object{{"tokens", {{"a", "TA"}, {"b", "TB"}}}}, 600ms);
    auto clients = connect_all({"a", "b"});
    constexpr int rounds = 8;
    for (int k = 1; k <= rounds; ++k) {
        clients[0]->send(update({{"member", k}}));
        std::this_thread::sleep_for(100ms);
        clients[1]->send(update({{"other", k}}));
        std::this_thread::sleep_for(100ms);
    }
    EXPECT_TRUE(wait_stored([](const json::object& doc) {
        return doc.contains("member") && doc.at("member") == rounds && doc.contains("other") &&
               doc.at("other") == rounds;
    })) << json::serialize(host.stored_global_settings());
    // Every echo has come back by now; the document stays as written.
    std::this_thread::sleep_for(1500ms);
    const auto doc = host.stored_global_settings();
    EXPECT_EQ(doc.at("member"), rounds);
    EXPECT_EQ(doc.at("other"), rounds);
    EXPECT_EQ(doc.at("tokens"), (json::object{{"a", "TA"}, {"b", "TB"}}));
    expect_still_serving(*clients[0]);
}

// Six web apps confirming pairing at the same moment, round after round, with a prompt host:
// every token ever confirmed stays stored.
TEST_F(GlobalSettings, ConfirmsAtTheSameMomentLoseNoToken) {
    start_with_store(json::object{{"tokens", {{"old", "TO"}}}});
    json::object expected{{"old", "TO"}};
    for (int round = 0; round < 5; ++round) {
        std::vector<std::string> ids;
        for (int i = 0; i < 6; ++i)
            ids.push_back("r" + std::to_string(round) + "c" + std::to_string(i));
        auto clients = connect_all(ids);
        for (std::size_t i = 0; i < ids.size(); ++i) clients[i]->send(confirm("T-" + ids[i]));
        for (const auto& id : ids) expected[id] = "T-" + id;
        EXPECT_TRUE(wait_stored(
            [&](const json::object& doc) {
                return doc.contains("tokens") && doc.at("tokens") == expected;
            },
            15s))
            << "round " << round << ": " << json::serialize(host.stored_global_settings());
    }
    // Nothing rolls them back later either.
    std::this_thread::sleep_for(500ms);
    EXPECT_EQ(host.stored_global_settings().at("tokens"), expected);
}

// Many clients, each updating its own member as fast as it can: what the host stores at the end
// is every client's last value.
TEST_F(GlobalSettings, UnderLoadEveryClientsLastUpdateIsStored) {
    start_with_store(json::object{});
    constexpr int clients_count = 20;
    constexpr int updates = 200;
    std::vector<std::string> ids;
    for (int i = 0; i < clients_count; ++i) ids.push_back("load" + std::to_string(i));
    auto clients = connect_all(ids);
    std::vector<std::thread> senders;
    for (int i = 0; i < clients_count; ++i) {
        senders.emplace_back([&, i] {
            for (int k = 0; k < updates; ++k) clients[i]->send(update({{ids[i], k}}));
        });
    }
    for (auto& t : senders) t.join();
    auto all_last = [&](const json::object& doc) {
        for (const auto& id : ids) {
            if (!doc.contains(id) || doc.at(id) != updates - 1) return false;
        }
        return true;
    };
    EXPECT_TRUE(wait_stored(all_last, 60s));
    std::this_thread::sleep_for(300ms);
    const auto doc = host.stored_global_settings();
    for (const auto& id : ids) {
        EXPECT_EQ(doc.contains(id) ? doc.at(id) : json::value(), updates - 1) << id;
    }
}

// Updates under the web app's message limit cannot grow the document past its own limit: a
// write that would is refused with one line, the document stays as it was, and writes that fit
// go on; a restarted plugin gets the document back and works.
TEST_F(GlobalSettings, TheDocumentNeverGrowsPastItsLimit) {
    start_with_store(json::object{{"tokens", {{"web", "SECRET-TOKEN"}}}});
    auto clients = connect_all({"web"});
    const std::string chunk(900 * 1024, 'x');
    for (int i = 0; i < 6; ++i) clients[0]->send(update({{"big" + std::to_string(i), chunk}}));
    clients[0]->send(update({{"big0", "small"}, {"after", true}}));
    EXPECT_TRUE(wait_stored([](const json::object& doc) { return doc.contains("after"); }));
    const auto doc = host.stored_global_settings();
    EXPECT_LE(json::serialize(doc).size(), 4u * 1024 * 1024);
    EXPECT_EQ(doc.at("big0"), "small");
    EXPECT_TRUE(doc.contains("big3"));
    EXPECT_FALSE(doc.contains("big4"));
    EXPECT_FALSE(doc.contains("big5"));
    const std::string refused =
        "global settings not written: the document would exceed 4194304 bytes\n";
    EXPECT_EQ(plugin->err(), refused + refused);
    expect_still_serving(*clients[0]);

    // The host hands the stored document to the next plugin process.
    clients.clear();
    host.close();
    EXPECT_EQ(plugin->wait_exit(), 0);
    FakeHost next;
    PluginProcess& again = launch(PluginProcess::host_args(next.port()),
                                  {{"VORN_APP_URL", app_url}, {"VORN_APP_BETA_URL", beta_url}});
    ASSERT_TRUE(next.wait_connected());
    // Answered before the press goes out: a press before the stored settings is not handled.
    ASSERT_TRUE(next.wait_for_event("getGlobalSettings"));
    next.keep_global_settings(host.stored_global_settings());
    next.send(host_event::key_up("com.vorn.streamdeck.refresh", "R"));
    // Handled: with no web app connected, the alert.
    EXPECT_TRUE(next.wait_for_event("showAlert", "R"));
    EXPECT_TRUE(again.running());
}

}  // namespace
}  // namespace plugin::test
