// How many setFeedback a dial gets when it is turned fast or its data changes fast: the plugin
// against a host that stores and echoes what it writes, with four dials on the strip.
//   bursts: one dial turned 40 times a second, once a 25 ms, for --bursts seconds apart; the
//           setFeedback of each burst's second, and whether the last figure arrived.
//   flood:  a web app sending updates as fast as the plugin reads them for --flood-seconds,
//           every update changing the vault count that three vault dials show; the setFeedback
//           of each dial in each second.
#include <algorithm>
#include <boost/json/object.hpp>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "echo_host.hpp"
#include "soak_deck.hpp"
#include "support/fake_host.hpp"
#include "support/fake_web_app.hpp"
#include "support/plugin_process.hpp"
#include "support/process.hpp"

namespace json = boost::json;
using namespace plugin;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

namespace {

constexpr std::string_view metrics = "com.vorn.streamdeck.metrics";
constexpr std::string_view vault = "com.vorn.streamdeck.vault";

// Takes its vector by value because it sorts it. An even count averages the two middle values, so
// {3, 1, 2, 10} gives 2.5. An empty list gives 0, which happens for lag_ms when no burst brought a
// setFeedback.
double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const auto n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// The range is half open: a time that falls exactly on a second's boundary is counted in the later
// second and not in both.
std::size_t between(const std::vector<Clock::time_point>& times, Clock::time_point from,
                    Clock::time_point to) {
    return static_cast<std::size_t>(std::count_if(
        times.begin(), times.end(), [&](Clock::time_point t) { return t >= from && t < to; }));
}

}  // namespace

int main(int argc, char** argv) {
    int bursts = 5;
    int flood_seconds = 5;
    // Options come in pairs of name and value, so a last name without its value is ignored. The
    // floor of 1 also replaces text that atoi reads as 0, and it keeps per_burst and per_second
    // from being empty, where dereferencing min_element and max_element would be undefined.
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        if (option == "--bursts") bursts = std::max(1, std::atoi(argv[i + 1]));
        if (option == "--flood-seconds") flood_seconds = std::max(1, std::atoi(argv[i + 1]));
    }

    bench::EchoHost host(bench::deck_summary(0));
    const unsigned short port = test::free_port();
    test::PluginProcess plugin(test::PluginProcess::host_args(host.port()),
                               {{"VORN_COMPANION_PORT", std::to_string(port)}});
    if (!host.wait_connected()) {
        std::cerr << "the plugin did not connect\n";
        return 1;
    }
    host.send(test::host_event::dial_event("willAppear", metrics, "M"));
    for (const char* dial : {"V1", "V2", "V3"}) {
        host.send(test::host_event::dial_event("willAppear", vault, dial));
    }
    if (!host.wait_quiet(500ms, 30s) || host.counts().feedback < 4) {
        std::cerr << "the dials were not drawn\n" << plugin.err();
        return 1;
    }

    std::vector<double> per_burst;
    std::vector<double> lag_ms;
    bool last_arrived = true;
    for (int b = 0; b < bursts; ++b) {
        // Each burst from the first metric, as its page would set it.
        host.send(test::host_event::did_receive_settings(metrics, "M",
                                                         json::object{{"metric", "vanguard"}}));
        host.wait_quiet(300ms, 30s);
        const auto start = Clock::now();
        // Each turn has its own time counted from start, so the cost of sending does not add up:
        // turn i goes out at about i * 25 ms and the fortieth at about 975 ms, which puts the
        // forty inside the second that is counted.
        for (int i = 0; i < 40; ++i) {
            host.send(test::host_event::dial_event("dialRotate", metrics, "M", json::object{},
                                                   {{"ticks", 1}, {"pressed", false}}));
            std::this_thread::sleep_until(start + (i + 1) * 25ms);
        }
        const auto last_turn = Clock::now();
        // The dial may still be catching up after the last turn, so the times and the shown figure
        // are read only once the host has gone 500 ms without a frame.
        host.wait_quiet(500ms, 30s);
        const auto times = host.feedback_times("M");
        per_burst.push_back(static_cast<double>(between(times, start, start + 1s)));
        // Searches backwards for the newest setFeedback of this burst. When there is none, the
        // burst adds no lag, and times from earlier bursts are not mistaken for it.
        const auto last = std::find_if(times.rbegin(), times.rend(),
                                       [&](Clock::time_point t) { return t >= start; });
        if (last != times.rend()) {
            lag_ms.push_back(std::chrono::duration<double, std::milli>(*last - last_turn).count());
        }
        // Forty of the nine metrics on from vanguard: iron banner's 345.
        const json::value* shown = host.strip("M").if_contains("value");
        // 40 is 4 * 9 + 4, so the dial ends four metrics on from vanguard. The figure is compared
        // as a string, and a single miss in one burst settles last_arrived for the whole run.
        if (!shown || *shown != json::value("345")) last_arrived = false;
    }
    std::printf(
        "bursts of 40 turns in a second: setFeedback of the turned dial in each burst's second: "
        "median %.1f (min %.0f, max %.0f, %d bursts); the last after the last turn: median %.0f "
        "ms; the last figure %s\n",
        median(per_burst), *std::min_element(per_burst.begin(), per_burst.end()),
        *std::max_element(per_burst.begin(), per_burst.end()), bursts, median(lag_ms),
        last_arrived ? "arrived every time" : "did NOT arrive");

    test::FakeWebApp app(port, test::WebAppOptions{"/flood", std::nullopt, std::nullopt});
    if (!app.connect()) {
        std::cerr << "the web app could not connect\n";
        return 1;
    }
    const auto before = host.counts();
    const auto start = Clock::now();
    const auto until = start + std::chrono::seconds(flood_seconds);
    int updates = 0;
    for (int k = 1; Clock::now() < until; ++k) {
        app.send(json::object{{"action", "vorn:update"}, {"data", bench::deck_summary(k)}});
        ++updates;
        // Waiting after every 32 updates keeps the client from piling up unsent frames, so the
        // rate is the one at which the plugin reads.
        if (updates % 32 == 0) app.wait_sent(30s);
    }
    app.wait_sent(30s);
    host.wait_quiet(1s, 60s);
    std::vector<double> per_second;
    for (const char* dial : {"V1", "V2", "V3"}) {
        const auto times = host.feedback_times(dial);
        // Each dial adds one figure for each second, so 5 seconds and three dials give 15. What
        // arrives after the last whole second, such as redraws during the waits above, falls in no
        // window.
        for (int s = 0; s < flood_seconds; ++s) {
            per_second.push_back(static_cast<double>(between(times, start + std::chrono::seconds(s),
                                                             start + std::chrono::seconds(s + 1))));
        }
    }
    const auto after = host.counts();
    const json::value* shown = host.strip("V1").if_contains("value");
    // The vault count goes round every 100 updates from 500: after 1234 updates the dial has to
    // show "534".
    const std::string wanted = std::to_string(500 + updates % 100);
    std::printf(
        "a flood of %d web-app updates in %d s (%.0f a second, %zu echoes): setFeedback of each "
        "vault dial in each second: median %.1f (min %.0f, max %.0f); the last count %s\n",
        updates, flood_seconds, updates / static_cast<double>(flood_seconds),
        after.global_answers - before.global_answers, median(per_second),
        *std::min_element(per_second.begin(), per_second.end()),
        *std::max_element(per_second.begin(), per_second.end()),
        shown && *shown == json::value(wanted) ? "arrived" : "did NOT arrive");
    app.close();
    host.close();
    plugin.wait_exit();
    return 0;
}
