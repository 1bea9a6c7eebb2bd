// The host connection against hostile or heavy input: a normal end while keys redraw, frames
// over the size limit, numbers JSON cannot hold, and closed standard streams.
#include <gtest/gtest.h>

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "e2e/companion_fixture.hpp"
#include "support/fake_host.hpp"
#include "support/plugin_process.hpp"

namespace plugin::test {
namespace {

namespace json = boost::json;
using namespace std::chrono_literals;

constexpr std::string_view vault = "com.vorn.streamdeck.vault";
constexpr std::string_view refresh = "com.vorn.streamdeck.refresh";
constexpr std::string_view search = "com.vorn.streamdeck.search";

json::value vault_data(int n) {
    return json::object{
        {"vault", {{"vault", n}, {"glimmer", n}, {"shards", n}, {"brightDust", n}}}};
}

using HostConnection = PluginTest;

// Keys go on redrawing after the host has closed: their commands come too late and are dropped,
// the process ends with "done" and status 0, every time.
TEST_F(HostConnection, ANormalEndIsStatusZeroWhileKeysRedraw) {
    for (int run = 0; run < 6; ++run) {
        FakeHost host;
        PluginProcess& plugin = launch(PluginProcess::host_args(host.port()));
        ASSERT_TRUE(host.wait_connected());
        host.send(host_event::did_receive_global_settings(vault_data(0)));
        for (int key = 0; key < 32; ++key) {
            host.send(host_event::will_appear(vault, "K" + std::to_string(key),
                                              json::object{{"item", "glimmer"}}));
        }
        ASSERT_TRUE(host.wait_for_event("setImage", "K31"));
        for (int round = 1; round <= 25; ++round) {
            host.send(host_event::did_receive_global_settings(vault_data(round)));
        }
        host.close();
        EXPECT_EQ(plugin.wait_exit(30s), 0) << "run " << run << ": " << plugin.err();
        EXPECT_EQ(plugin.out(), "done\n");
        EXPECT_EQ(plugin.err(), "");
    }
}

// A frame over the plugin's limit is skipped, whatever its kind; the next frame is handled.
TEST_F(HostConnection, FramesOverTheLimitAreSkipped) {
    FakeHost host;
    PluginProcess& plugin = launch(PluginProcess::host_args(host.port()));
    ASSERT_TRUE(host.wait_connected());
    // The stored settings first: key events before them are not handled.
    ASSERT_TRUE(host.wait_for_event("getGlobalSettings"));
    host.send(host_event::did_receive_global_settings(json::object{}));
    const std::size_t over = 16 * 1024 * 1024 + 1;
    host.send(std::string(over, ' '));
    host.send(json::serialize(
        host_event::did_receive_global_settings(json::object{{"huge", std::string(over, 'x')}})));
    host.send(host_event::key_up(refresh, "AFTER-1"));
    // No web app is connected: the release is answered with the alert.
    EXPECT_TRUE(host.wait_for_event("showAlert", "AFTER-1", 60s));
    // A frame of exactly the limit is read.
    json::object padded = host_event::key_up(refresh, "AFTER-2").as_object();
    padded["padding"] = "";
    const std::size_t limit = 16 * 1024 * 1024;
    padded["padding"] = std::string(limit - json::serialize(padded).size(), 'p');
    ASSERT_EQ(json::serialize(padded).size(), limit);
    host.send(json::serialize(padded));
    EXPECT_TRUE(host.wait_for_event("showAlert", "AFTER-2", 60s));
    EXPECT_TRUE(plugin.running());
    host.close();
    EXPECT_EQ(plugin.wait_exit(30s), 0);
    EXPECT_EQ(plugin.out(), "done\n");
}

// A closed pipe or a closed descriptor on standard output and error loses lines, not the
// process: it ends with the documented status, not by a signal.
class ClosedStreams : public PluginTest {
protected:
    void expect_documented_ends(PluginProcess::Streams streams) {
        FakeHost host;
        PluginProcess& plugin = launch(PluginProcess::host_args(host.port()), {}, {}, streams);
        ASSERT_TRUE(host.wait_connected());
        ASSERT_TRUE(host.wait_for_event("getGlobalSettings"));
        host.send(host_event::did_receive_global_settings(json::object{}));
        host.send(host_event::key_up(refresh, "R"));
        // Handled: with no web app connected, the alert.
        EXPECT_TRUE(host.wait_for_event("showAlert", "R"));
        host.close();
        EXPECT_EQ(plugin.wait_exit(), 0);

        unsigned short closed_port;
        {
            FakeHost gone;
            closed_port = gone.port();
        }
        PluginProcess& failing = launch(PluginProcess::host_args(closed_port), {}, {}, streams);
        EXPECT_EQ(failing.wait_exit(), 1);  // "cannot connect", written nowhere
    }
};

TEST_F(ClosedStreams, PipesClosedOnStandardOutputAndErrorDoNotEndTheProcess) {
    expect_documented_ends(PluginProcess::Streams::closed_pipes);
}

TEST_F(ClosedStreams, ClosedStandardDescriptorsDoNotEndTheProcess) {
    // Under Wine the emulator's own files take the numbers of closed descriptors; the Windows
    // build opens missing standard handles on NUL instead (process_setup_windows.cpp).
    VORN_SKIP_ON_WINDOWS_BUILD("a closed descriptor is a POSIX notion");
    expect_documented_ends(PluginProcess::Streams::closed);
}

using HostNumbers = CompanionTest;

using PressFlood = CompanionTest;

// The marks (showOk, showAlert) of the frames the host has received for `context`.
std::size_t marks_received(const FakeHost& host, std::string_view context) {
    std::size_t marks = 0;
    for (const std::string& frame : host.frames()) {
        if (frame.find("showOk") == std::string::npos &&
            frame.find("showAlert") == std::string::npos)
            continue;
        const json::value v = json::parse(frame);
        const auto& event = v.at("event").as_string();
        const auto* at = v.as_object().if_contains("context");
        marks += (event == "showOk" || event == "showAlert") && at && at->is_string() &&
                 at->as_string() == context;
    }
    return marks;
}

// A flood of presses on one key while the host reads nothing leaves one mark of that key
// waiting, not one per press: when the host reads again, it gets them at once instead of one by
// one (a host that writes slowly took seconds to drain thousands).
TEST_F(PressFlood, MarksOfOneKeyWaitOnceWhileTheHostDoesNotRead) {
    start(vault_data(0).as_object());
    for (int key = 0; key < 32; ++key) {
        host.send(host_event::will_appear(vault, "K" + std::to_string(key),
                                          json::object{{"item", "glimmer"}}));
    }
    // A search key without a search: every press is the alert and asks nothing of the web app, so
    // presses still being read when the web app connects do not flood its connection.
    host.send(host_event::will_appear(search, "S"));
    ASSERT_TRUE(host.wait_for_event("setImage", "K31"));

    // Redrawn keys fill the connection until the plugin can write no more: the host's socket
    // buffer stops growing while new rounds still come.
    host.pause_reading();
    std::size_t unread = 0;
    int unchanged = 0;
    for (int round = 1; unchanged < 20 && round < 2000; ++round) {
        host.send(host_event::did_receive_global_settings(vault_data(round)));
        std::this_thread::sleep_for(50ms);
        const std::size_t now = host.unread_bytes();
        unchanged = now == unread ? unchanged + 1 : 0;
        unread = now;
    }
    ASSERT_EQ(unchanged, 20) << "the plugin's frames never stopped";

    constexpr int presses = 10000;
    for (int i = 0; i < presses; ++i) {
        host.send(host_event::key_down(search, "S"));
        host.send(host_event::key_up(search, "S"));
    }
    // A web app that connects now gets its marker once the plugin has read every press.
    auto web = connect("/web");
    sync({web.get()});
    host.resume_reading();
    host.send(host_event::key_up(refresh, "AFTER"));
    ASSERT_TRUE(host.wait_for_event("showOk", "AFTER", 60s));
    const std::size_t marks = marks_received(host, "S");
    EXPECT_GE(marks, 1u);
    EXPECT_LE(marks, 100u) << "of " << presses << " presses";
    EXPECT_TRUE(plugin->running());
}

// 1e400 reads as infinity and would be written back as Infinity, which is not JSON: a frame
// holding such a number is dropped whole, and the next one is handled.
TEST_F(HostNumbers, AFrameWithANumberJsonCannotHoldIsDropped) {
    start(std::nullopt);
    host.send(std::string(
        R"({"event":"didReceiveGlobalSettings","payload":{"settings":{"tokens":{},"x":1e400}}})"));
    host.send(std::string(
        R"({"event":"didReceiveGlobalSettings","payload":{"settings":{"y":[-1e999]}}})"));
    load_global_settings(json::object{{"z", 1}});
    auto web = connect("/web");
    auto written = host.wait_for_event("setGlobalSettings");
    ASSERT_TRUE(written);
    EXPECT_EQ(written->at("payload"), (json::object{{"z", 1}, {"missing", {"web"}}}));
    expect_still_serving(*web);
}

}  // namespace
}  // namespace plugin::test
