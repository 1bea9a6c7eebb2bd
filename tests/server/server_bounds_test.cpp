// What a hostile or stuck web-app client can make the server hold: unpaired ids, frames queued
// for a client that does not read, connections waiting for the host's stored settings.
#include <boost/json/parse.hpp>
#include <chrono>
#include <string>
#include <thread>

#include "host/dispatch_link.hpp"
#include "server/server_fixture.hpp"
#include "vorn/messages.hpp"

namespace plugin::test {
namespace {

namespace json = boost::json;

using ServerBounds = ServerTest;

// The client ids of the "missing" member that `command` writes.
std::vector<std::string> missing_of(const std::string& command) {
    std::vector<std::string> ids;
    const json::value written = json::parse(command);
    for (const auto& id : written.at("payload").at("missing").as_array()) {
        ids.emplace_back(id.as_string());
    }
    return ids;
}

std::vector<std::string> numbered(std::string_view prefix, int first, int last) {
    std::vector<std::string> out;
    for (int i = first; i < last; ++i) out.push_back(std::string(prefix) + std::to_string(i));
    return out;
}

TEST_F(ServerBounds, UnpairedIdsAreKeptUpToTheBoundOldestDroppedFirst) {
    load_global_settings();
    constexpr int bound = static_cast<int>(shared::max_unpaired_clients);
    std::string last;
    for (int i = 0; i < bound + 5; ++i) {
        auto client = connect("/c" + std::to_string(i));
        last = command_containing("setGlobalSettings").value_or("");
        client->close();
    }
    EXPECT_EQ(missing_of(last), numbered("c", 5, bound + 5));

    // An id that comes back counts as the newest; the next newcomer pushes out the oldest.
    auto again = connect("/c10");
    auto expected = numbered("c", 5, bound + 5);
    std::erase(expected, "c10");
    expected.push_back("c10");
    EXPECT_EQ(missing_of(command_containing("setGlobalSettings").value_or("")), expected);
    auto newcomer = connect("/new");
    expected.erase(expected.begin());
    expected.push_back("new");
    EXPECT_EQ(missing_of(command_containing("setGlobalSettings").value_or("")), expected);
}

TEST_F(ServerBounds, AClientThatStopsReadingIsDroppedWithoutDelayingTheOthers) {
    load_global_settings({{"tokens", {{"slow", "S"}, {"fast", "F"}}}});
    auto slow = connect("/slow");
    auto fast = connect("/fast");
    sync({slow.get(), fast.get()});
    slow->pause_reading();

    // Far more than the socket buffers of a loopback connection hold, in bursts that a client
    // that reads takes at once.
    ::testing::internal::CaptureStderr();
    const std::string pad(1000, 'p');
    constexpr int bursts = 64;
    constexpr int burst = 500;
    constexpr int count = bursts * burst;
    for (int b = 0, i = 0; b < bursts; ++b) {
        const std::size_t fast_before = fast->received_count();
        for (int n = 0; n < burst; ++n, ++i) {
            web_app_.send(R"({"action": "r)" + std::to_string(i) + pad);
        }
        ASSERT_TRUE(fast->wait_received(fast_before + burst, std::chrono::seconds(20)))
            << "the client that reads did not get burst " << b;
    }

    slow->resume_reading();
    EXPECT_TRUE(slow->wait_closed(std::chrono::seconds(60))) << "the stuck client was kept";
    EXPECT_LT(slow->received_count(), static_cast<std::size_t>(count));
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("web-app client dropped"), std::string::npos) << err;
    EXPECT_EQ(err.find("websocket send error"), std::string::npos) << err;

    // The server goes on for the others and for new clients.
    auto next = connect("/slow");
    sync({fast.get(), next.get()});
}

// A web app that sends picks and item updates in a loop while the host reads nothing: each key
// has one settings write and one read of it waiting, however many messages came, and no text of
// a pick is longer than the cap.
TEST_F(ServerBounds, PicksAndItemUpdatesForAHostThatDoesNotReadQueueOneWritePerKey) {
    load_global_settings({{"tokens", {{"web", "T"}}}});
    host::DispatchLink(link_).settings().store("ITEM", json::parse(R"({"item":"2"})"));
    run([this]() -> boost::asio::awaitable<void> {
        auto pending = co_await state_.pending_selections.lock();
        (*pending)["item"] = "PICK";
        (*pending)["loadout"] = "LOADOUT";
    });
    auto web = connect("/web");
    sync({web.get()});
    while (commands_->try_pop()) {
    }

    const std::string label(vorn::max_pick_text, 'l');
    constexpr int rounds = 500;
    for (int i = 0; i < rounds; ++i) {
        const std::string n = std::to_string(i);
        web->send(json::object{
            {"action", "vorn:selection"},
            {"data",
             {{"selectionType", "item"},
              {"selection",
               {{"item", n}, {"label", label}, {"subtitle", label}, {"inventory", true}}}}}});
        web->send(json::object{
            {"action", "vorn:selection"},
            {"data",
             {{"selectionType", "loadout"},
              {"selection",
               {{"loadout", n}, {"label", label}, {"icon", "/" + label.substr(1)}}}}}});
        web->send(json::object{
            {"action", "vorn:item-update"},
            {"data", {{"context", "ITEM"}, {"equipped", i % 2 == 0}, {"element", "/e" + n}}}});
        // Past the cap: refused, nothing stored.
        web->send(json::object{
            {"action", "vorn:selection"},
            {"data",
             {{"selectionType", "item"},
              {"selection",
               {{"item", n}, {"label", label + "+"}, {"subtitle", ""}, {"inventory", true}}}}}});
    }
    const std::string last = std::to_string(rounds - 1);
    auto member = [this](const char* context, const char* key) {
        const auto settings = link_.settings().value(context);
        const json::value* value = settings ? settings->as_object().if_contains(key) : nullptr;
        return value && value->is_string() ? std::string(value->get_string()) : std::string();
    };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!(member("PICK", "item") == last && member("LOADOUT", "loadout") == last &&
             member("ITEM", "element") == "/e" + last)) {
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the messages were not handled";
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(member("PICK", "label") == label) << "the last pick within the cap is stored";

    EXPECT_EQ(commands_->size(), 6u) << "setSettings and getSettings of three keys";
    std::size_t bytes = 0;
    while (auto frame = commands_->try_pop()) bytes += frame->size();
    // Three writes of at most four capped texts each, with their JSON around them.
    EXPECT_LE(bytes, 3 * (4 * vorn::max_pick_text + 1024));
}

server::ServerConfig impatient() {
    server::ServerConfig config;
    config.settings_wait = std::chrono::milliseconds(300);
    return config;
}

class ServerWithoutSettings : public ServerTest {
protected:
    ServerWithoutSettings() : ServerTest(impatient()) {}
};

TEST_F(ServerWithoutSettings, AConnectionWaitingForTheStoredSettingsGivesUp) {
    auto early = connect("/early");
    EXPECT_TRUE(early->wait_closed(std::chrono::seconds(20)));

    load_global_settings();
    auto later = connect("/later");
    EXPECT_EQ(missing_of(command_containing("setGlobalSettings").value_or("")),
              std::vector<std::string>{"later"});
    sync({later.get()});
}

}  // namespace
}  // namespace plugin::test
