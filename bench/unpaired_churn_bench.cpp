// Whole-process measurement of many unpaired clients: distinct client ids connect to the
// companion server one after another and leave again, each without a pairing token (so each
// publishes "missing"), while 32 display keys are shown and the host echoes every write.
// Reports the plugin's resident memory and its high-water mark, and whether the keys still
// redraw afterwards. Run from the build folder:
//   bench/unpaired_churn_bench [--clients N] [--keys 0]   (--keys 0: no key shown)
#include <algorithm>
#include <boost/json/serialize.hpp>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

#include "echo_host.hpp"
#include "soak_deck.hpp"
#include "support/fake_host.hpp"
#include "support/fake_web_app.hpp"
#include "support/plugin_process.hpp"

namespace bench = plugin::bench;
namespace test = plugin::test;
using Clock = std::chrono::steady_clock;

int main(int argc, char** argv) {
    long clients = 10'000;
    bool keys = true;
    // Options are read as name and value pairs, so a last name without a value is ignored. A count
    // that is not a number reads as 0 and is raised to 1.
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::string(argv[i]) == "--clients") clients = std::max(1L, std::atol(argv[i + 1]));
        if (std::string(argv[i]) == "--keys") keys = std::atoi(argv[i + 1]) != 0;
    }
    const std::size_t deck = keys ? bench::deck_keys : 0;

    // The host comes first because the plugin's arguments need its port. The companion port is
    // chosen here and passed through the environment, so that the clients below know where to
    // connect.
    bench::EchoHost host(bench::deck_summary(0));
    const unsigned short port = test::free_port();
    test::PluginProcess plugin(test::PluginProcess::host_args(host.port()),
                               {{"VORN_COMPANION_PORT", std::to_string(port)}});
    if (!host.wait_connected()) {
        std::cerr << "the plugin did not connect\n";
        return 1;
    }
    if (keys) bench::show_deck(host, false);
    // The first drawing has to be over before the "before" figures are read, or its memory would
    // be counted as growth caused by the clients.
    if (!host.wait_images(deck, std::chrono::seconds(30))) {
        const auto c = host.counts();
        std::cerr << "the deck was not drawn: " << c.frames << " frames, " << c.images
                  << " images, " << c.not_json << " not JSON\n"
                  << plugin.err();
        return 1;
    }
    host.wait_quiet(std::chrono::milliseconds(500), std::chrono::seconds(30));
    const int pid = plugin.pid();
    std::printf("before: VmRSS %ld kB, VmHWM %ld kB\n", bench::status_kb(pid, "VmRSS"),
                bench::status_kb(pid, "VmHWM"));

    const auto t0 = Clock::now();
    for (long i = 0; i < clients; ++i) {
        // Each client is destroyed at the end of its pass, before the next one is made, so at most
        // one exists at a time. The number in its name keeps the ids distinct.
        test::FakeWebApp client(port, {bench::numbered("/client-", i), std::nullopt, std::nullopt});
        if (!client.connect() || !plugin.running()) {
            std::cerr << "client " << i << " could not connect\n" << plugin.err();
            return 1;
        }
        // Reports about ten times: 10000 clients give a line every 1000. Below ten clients the
        // division yields 0, and the lower bound of 1 prevents a remainder by zero.
        if ((i + 1) % std::max(1L, clients / 10) == 0) {
            const auto counts = host.counts();
            std::printf(
                "%6ld clients, %5.1f s: VmRSS %ld kB, VmHWM %ld kB; host got %zu "
                "global writes, %zu images\n",
                i + 1, std::chrono::duration<double>(Clock::now() - t0).count(),
                bench::status_kb(pid, "VmRSS"), bench::status_kb(pid, "VmHWM"),
                counts.global_writes, counts.images);
            // Without the flush, progress sent to a pipe or file would stay in the buffer during a
            // long run.
            std::fflush(stdout);
        }
    }
    const bool settled = host.wait_quiet(std::chrono::seconds(1), std::chrono::minutes(10));
    std::printf("all connected in %.1f s; the plugin %s within 10 minutes\n",
                std::chrono::duration<double>(Clock::now() - t0).count(),
                settled ? "settled" : "did NOT settle");

    // The image count is taken before the send, since redraws may arrive at once and would
    // otherwise be missed. With 40 images so far and 32 keys, the wait is for a total of 72.
    const auto images = host.counts().images;
    const auto t1 = Clock::now();
    host.send(test::host_event::did_receive_global_settings(bench::deck_summary(1)));
    const bool redrawn = host.wait_images(images + deck, std::chrono::seconds(60));
    // The stored document may have no "missing" array, for which the count is printed as 0 instead
    // of letting the access throw.
    std::printf(
        "after: VmRSS %ld kB, VmHWM %ld kB; \"missing\" holds %zu ids (%zu bytes of "
        "document); keys %s\n",
        bench::status_kb(pid, "VmRSS"), bench::status_kb(pid, "VmHWM"),
        host.stored().contains("missing") && host.stored().at("missing").is_array()
            ? host.stored().at("missing").as_array().size()
            : 0,
        boost::json::serialize(host.stored()).size(),
        redrawn ? "redrawn" : "NOT redrawn within 60 s");
    if (redrawn) {
        std::printf("redraw of 32 keys after one didReceiveGlobalSettings: %.1f ms\n",
                    std::chrono::duration<double, std::milli>(Clock::now() - t1).count());
    }
    // The host connection is closed before the plugin's exit is waited for.
    host.close();
    plugin.wait_exit();
    return 0;
}
