// Whole-process measurement of the plugin's queues under heavy output: the high-water mark of
// its resident memory (VmHWM) after many web-app clients have sent updates at once, and while
// 32 keys redraw against a host that does not read. Printed, not checked. Run from the build
// folder:
//   bench/queue_memory_bench [--clients 50] [--updates 2000] [--seconds 5]
#include <algorithm>
#include <boost/json/object.hpp>
#include <boost/json/serialize.hpp>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "echo_host.hpp"
#include "soak_deck.hpp"
#include "support/fake_host.hpp"
#include "support/fake_web_app.hpp"
#include "support/plugin_process.hpp"

namespace bench = plugin::bench;
namespace test = plugin::test;
namespace json = boost::json;
namespace host_event = test::host_event;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

namespace {

// The first two fields size the run of many clients and the last one times the redraw run. main
// keeps each of them at 1 or more.
struct Options {
    int clients = 50;
    int updates = 2000;
    int seconds = 5;
};

double mib(long kb) {
    return static_cast<double>(kb) / 1024.0;
}

// The number of clients whose last update the host stores.
int stored_last(const bench::EchoHost& host, const Options& options) {
    // One snapshot serves the whole count, so every client is judged against the same document.
    const json::object stored = host.stored();
    int count = 0;
    for (int i = 0; i < options.clients; ++i) {
        const json::value* v = stored.if_contains(bench::numbered("m", i));
        // Updates are numbered from 0, so with 2000 of them the last value is 1999. A client with
        // no stored member is not counted.
        if (v && *v == options.updates - 1) ++count;
    }
    return count;
}

// Every client sends all its updates at once, each on a thread of its own; the host stores what
// the plugin writes and answers its reads.
bool many_clients_updating(const Options& options) {
    // Declared before the plugin and the clients, so it is destroyed after them on every return
    // path, the early ones included.
    bench::EchoHost host;
    const unsigned short port = test::free_port();
    test::PluginProcess plugin(test::PluginProcess::host_args(host.port()),
                               {{"VORN_COMPANION_PORT", std::to_string(port)}});
    if (!host.wait_connected()) {
        std::cerr << "the plugin did not connect\n" << plugin.err();
        return false;
    }
    // The vector is complete before the sender threads start and does not change while they run,
    // so they can index it without a lock.
    std::vector<std::unique_ptr<test::FakeWebApp>> clients;
    for (int i = 0; i < options.clients; ++i) {
        clients.push_back(std::make_unique<test::FakeWebApp>(
            port, test::WebAppOptions{bench::numbered("/m", i), std::nullopt, std::nullopt}));
        if (!clients.back()->connect()) {
            std::cerr << "client " << i << " could not connect\n" << plugin.err();
            return false;
        }
    }
    // Each client connects unpaired and is published in "missing": once that lists all of
    // them, every connection is being served.
    const auto ready_by = Clock::now() + 60s;
    for (;;) {
        const json::object stored = host.stored();
        const json::value* missing = stored.if_contains("missing");
        // The member may be absent at first, which just means another turn. The size must match
        // exactly: with 50 clients, 49 entries keep the loop waiting.
        if (missing && missing->is_array() &&
            missing->get_array().size() == static_cast<std::size_t>(options.clients))
            break;
        if (Clock::now() > ready_by) {
            std::cerr << "the clients were not all served within a minute\n";
            return false;
        }
        std::this_thread::sleep_for(10ms);
    }

    // Taken only once all clients are served, so the printed time leaves out process start and
    // connecting. It ends when the last values are seen stored, to within the 100 ms poll below.
    const auto started = Clock::now();
    std::vector<std::thread> senders;
    for (int i = 0; i < options.clients; ++i) {
        // The index is captured by value because the loop changes it while the threads run.
        // Everything else is by reference and outlives the join below. Each thread sends through
        // its own client only.
        senders.emplace_back([&, i] {
            const std::string id = bench::numbered("m", i);
            for (int k = 0; k < options.updates; ++k) {
                clients[static_cast<std::size_t>(i)]->send(json::serialize(json::object{
                    {"action", "vorn:update"},
                    {"data",
                     {{id, k},
                      {"vault",
                       {{"vault", k}, {"glimmer", k}, {"shards", k}, {"brightDust", k}}}}}}));
            }
        });
    }
    // The join shows only that the send calls have returned, not that the plugin has handled the
    // messages, hence the polling that follows.
    for (auto& t : senders) t.join();
    const auto deadline = Clock::now() + 600s;
    int last = 0;
    // Running out of time or the plugin ending also leaves the loop. The shortfall then shows in
    // the printed count, and the function still returns true.
    while (Clock::now() < deadline && plugin.running()) {
        last = stored_last(host, options);
        if (last == options.clients) break;
        std::this_thread::sleep_for(100ms);
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - started).count();
    std::printf(
        "VmHWM after %d clients x %d updates: %.1f MiB; %d of %d last values stored; %zu "
        "writes; %.1f s\n",
        options.clients, options.updates, mib(bench::status_kb(plugin.pid(), "VmHWM")), last,
        options.clients, host.counts().global_writes, seconds);
    host.close();
    plugin.wait_exit();
    return true;
}

// Every member takes the round's number, so each round differs from the one before: round 7 gives
// a glimmer of 7 where round 6 gave 6.
json::object vault_summary(int round) {
    return json::object{
        {"vault",
         {{"vault", round}, {"glimmer", round}, {"shards", round}, {"brightDust", round}}}};
}

// 32 vault keys redrawn every 10 ms while the host reads nothing, then reads again.
bool keys_redrawing_unread(const Options& options) {
    test::FakeHost host;
    test::PluginProcess plugin(test::PluginProcess::host_args(host.port()));
    if (!host.wait_connected() || !host.wait_for_event("getGlobalSettings")) {
        std::cerr << "the plugin did not start\n" << plugin.err();
        return false;
    }
    // Round 0 is in place before any key appears, and the loop below starts at 1, so its first
    // message already changes the value.
    host.send(host_event::did_receive_global_settings(vault_summary(0)));
    for (int key = 0; key < 32; ++key) {
        host.send(host_event::will_appear("com.vorn.streamdeck.vault", bench::numbered("K", key),
                                          json::object{{"item", "glimmer"}}));
    }
    // K31 is the last key to appear, so its image stands for the whole deck being drawn.
    if (!host.wait_for_event("setImage", "K31")) {
        std::cerr << "the keys were not drawn\n" << plugin.err();
        return false;
    }
    // VmHWM is a peak and does not fall as memory is released. Reading it once the deck is drawn
    // lets the second figure show how far the unread output raised it.
    const long before = bench::status_kb(plugin.pid(), "VmHWM");
    host.pause_reading();
    const auto until = Clock::now() + std::chrono::seconds(options.seconds);
    // The host goes on sending although it reads nothing. With the 10 ms sleep, 5 seconds give at
    // most about 500 rounds, or 16,000 key redraws.
    for (int round = 1; Clock::now() < until; ++round) {
        host.send(host_event::did_receive_global_settings(vault_summary(round)));
        std::this_thread::sleep_for(10ms);
    }
    // Gives the plugin time to work through the last rounds before the peak is read, while the
    // host is still not reading.
    std::this_thread::sleep_for(500ms);
    std::printf(
        "VmHWM with 32 keys redrawing for %d s against a host that does not read: %.1f MiB -> "
        "%.1f MiB\n",
        options.seconds, mib(before), mib(bench::status_kb(plugin.pid(), "VmHWM")));
    host.resume_reading();
    // The count below covers what arrives within this fixed wait, plus the images drawn before the
    // pause.
    std::this_thread::sleep_for(2s);
    std::size_t images = 0;
    for (const auto& frame : host.frames())
        images += frame.find("\"setImage\"") != std::string::npos;
    std::printf("%zu setImage frames received in all; the plugin %s\n", images,
                plugin.running() ? "still runs" : "has ENDED");
    host.close();
    plugin.wait_exit();
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    // Options come in name and value pairs. A name at the end without a value is ignored, and an
    // unknown name is skipped along with its value.
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string opt = argv[i];
        // atoi gives 0 for text that is not a number, which is raised to 1 here.
        if (opt == "--clients") options.clients = std::max(1, std::atoi(argv[i + 1]));
        if (opt == "--updates") options.updates = std::max(1, std::atoi(argv[i + 1]));
        if (opt == "--seconds") options.seconds = std::max(1, std::atoi(argv[i + 1]));
    }
    // Each measurement starts a plugin process of its own, so the peak of the first does not carry
    // into the second. A failed set-up gives exit code 1; the measured figures do not affect it.
    if (!many_clients_updating(options)) return 1;
    if (!keys_redrawing_unread(options)) return 1;
    return 0;
}
