// Memory measurements of the plugin process under heavy output, printed, not checked: run with
// VORN_MEASURE=1. The high-water mark of resident memory (VmHWM) after many web-app updates, and
// after keys have redrawn for a while against a host that does not read.
#include <gtest/gtest.h>

#include <boost/json/serialize.hpp>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <thread>

#include "e2e/companion_fixture.hpp"

namespace plugin::test {
namespace {

namespace json = boost::json;
using namespace std::chrono_literals;

// VmHWM of process `pid` in MiB; 0 when unknown.
double high_water_mib(int pid) {
    // The kernel gives the figures one per line, so the file is read line by line; for a process
    // that is gone it cannot be opened, the loop does not run and the result is 0.
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        // The number starts after the six characters of "VmHWM:"; strtod skips the blanks before
        // it and stops at the unit, so "VmHWM:   20480 kB" gives 20480 / 1024 = 20.
        if (line.rfind("VmHWM:", 0) == 0) return std::strtod(line.c_str() + 6, nullptr) / 1024;
    }
    return 0;
}

class QueueMemory : public CompanionTest {
protected:
    void SetUp() override {
        // Skipping in SetUp keeps the test body from running, so no plugin starts. The variable
        // only has to exist: its value is not read.
        if (!std::getenv("VORN_MEASURE")) GTEST_SKIP() << "a measurement: set VORN_MEASURE=1";
    }
};

TEST_F(QueueMemory, ManyClientsUpdatingAtOnce) {
    start(std::nullopt);
    host.keep_global_settings(json::object{});
    constexpr int clients_count = 50;
    constexpr int updates = 2000;
    std::vector<std::unique_ptr<FakeWebApp>> clients;
    // sync() takes plain pointers, while clients keeps ownership. They stay valid as clients
    // grows, since only the unique_ptrs move.
    std::vector<FakeWebApp*> raw;
    for (int i = 0; i < clients_count; ++i) {
        clients.push_back(connect("/m" + std::to_string(i)));
        raw.push_back(clients.back().get());
    }
    sync(raw);
    const auto started = std::chrono::steady_clock::now();
    std::vector<std::thread> senders;
    for (int i = 0; i < clients_count; ++i) {
        // i is captured by value because the loop goes on changing it. The rest is by reference,
        // which holds since the threads are joined before those variables go; each thread sends
        // through its own client.
        senders.emplace_back([&, i] {
            const std::string id = "m" + std::to_string(i);
            for (int k = 0; k < updates; ++k) {
                // Each client writes its own key, whose last value can be checked at the end, and
                // the "vault" key that all clients share.
                clients[i]->send(json::serialize(json::object{
                    {"action", "vorn:update"},
                    {"data",
                     {{id, k},
                      {"vault",
                       {{"vault", k}, {"glimmer", k}, {"shards", k}, {"brightDust", k}}}}}}));
            }
        });
    }
    for (auto& t : senders) t.join();
    const auto deadline = std::chrono::steady_clock::now() + 600s;
    int stored_last = 0;
    while (std::chrono::steady_clock::now() < deadline) {
        const auto doc = host.stored_global_settings();
        // Counted afresh at each look, so a client is not counted twice.
        stored_last = 0;
        for (int i = 0; i < clients_count; ++i) {
            const auto* v = doc.if_contains("m" + std::to_string(i));
            // k starts at 0, so a client's last value is 2000 - 1 = 1999.
            if (v && *v == updates - 1) ++stored_last;
        }
        if (stored_last == clients_count) break;
        std::this_thread::sleep_for(100ms);
        // A plugin that has ended will store nothing more, so the wait stops early and the count
        // of the last look is printed.
        if (!plugin->running()) break;
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::cout << "VmHWM after " << clients_count << " x " << updates
              << " updates: " << high_water_mib(plugin->pid()) << " MiB; " << stored_last << " of "
              << clients_count << " last values stored; " << host.global_writes() << " writes; "
              << seconds << " s\n";
}

TEST_F(QueueMemory, KeysRedrawingWhileTheHostDoesNotRead) {
    start(json::object{});
    host.send(host_event::did_receive_global_settings(
        json::object{{"vault", {{"vault", 0}, {"glimmer", 0}, {"shards", 0}, {"brightDust", 0}}}}));
    for (int key = 0; key < 32; ++key) {
        host.send(host_event::will_appear("com.vorn.streamdeck.vault", "K" + std::to_string(key),
                                          json::object{{"item", "glimmer"}}));
    }
    // K31 is the last key announced; its image shows that drawing has begun before the first
    // reading is taken.
    EXPECT_TRUE(host.wait_for_event("setImage", "K31"));
    const double before = high_water_mib(plugin->pid());
    host.pause_reading();
    const auto until = std::chrono::steady_clock::now() + 5s;
    // Every round sends new numbers. With at least 10 ms between rounds there are at most 500 of
    // them in the 5 s.
    for (int round = 0; std::chrono::steady_clock::now() < until; ++round) {
        host.send(host_event::did_receive_global_settings(json::object{
            {"vault",
             {{"vault", round}, {"glimmer", round}, {"shards", round}, {"brightDust", round}}}}));
        std::this_thread::sleep_for(10ms);
    }
    std::this_thread::sleep_for(500ms);
    // VmHWM is a peak and does not fall, so the difference between the two readings is growth
    // since the pause.
    std::cout << "VmHWM with 32 keys redrawing for 5 s against a host that does not read: "
              << before << " MiB -> " << high_water_mib(plugin->pid()) << " MiB\n";
    host.resume_reading();
    EXPECT_TRUE(plugin->running());
    std::this_thread::sleep_for(2s);
    std::size_t images = 0;
    for (const auto& frame : host.frames())
        images += frame.find("\"setImage\"") != std::string::npos;
    std::cout << images << " setImage frames received in all\n";
}

}  // namespace
}  // namespace plugin::test
