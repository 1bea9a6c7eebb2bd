// What a hostile or stuck web-app client can make the server hold: unpaired ids, frames queued
// for a client that does not read, connections waiting for the host's stored settings.
#include <boost/json/parse.hpp>

#include "server/server_fixture.hpp"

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
            requests_->push(R"({"action": "r)" + std::to_string(i) + pad);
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
