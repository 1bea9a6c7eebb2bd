// Whole-process measurements of the built plugin, driven by the fake host:
//   start to registration frame, resident memory after start, a full deck of 32 display keys
//   redrawn after one didReceiveGlobalSettings (time to the last setImage, resident memory
//   before and after many rounds), CPU time and context switches while idle with the keys shown.
//   Run from the build folder:
//   bench/process_bench [--runs N] [--idle-seconds S] [--rounds R]
#include <unistd.h>

#include <algorithm>
#include <boost/json/value.hpp>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/fake_host.hpp"
#include "support/plugin_process.hpp"

using plugin::test::FakeHost;
using plugin::test::PluginProcess;
using Clock = std::chrono::steady_clock;
namespace host_event = plugin::test::host_event;

namespace {

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const auto n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

long status_field_kb(int pid, const std::string& field) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind(field + ":", 0) == 0) return std::stol(line.substr(field.size() + 1));
    }
    return -1;
}

// User plus system CPU time of the whole process, in seconds.
double cpu_seconds(int pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(in)), {});
    std::istringstream rest(stat.substr(stat.rfind(')') + 2));
    std::vector<std::string> fields{std::istream_iterator<std::string>(rest), {}};
    const double ticks = static_cast<double>(sysconf(_SC_CLK_TCK));
    return (std::stod(fields[11]) + std::stod(fields[12])) / ticks;
}

// Context switches of every thread of the process: a thread that wakes adds to them.
long context_switches(int pid) {
    long total = 0;
    for (const auto& task :
         std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task")) {
        std::ifstream in(task.path() / "status");
        std::string line;
        while (std::getline(in, line)) {
            if (line.rfind("voluntary_ctxt_switches:", 0) == 0 ||
                line.rfind("nonvoluntary_ctxt_switches:", 0) == 0) {
                total += std::stol(line.substr(line.find(':') + 1));
            }
        }
    }
    return total;
}

constexpr std::size_t deck_keys = 32;

// The summary a web app pushes, as the host echoes it; `round` changes the numbers.
boost::json::value deck_settings(int round) {
    using boost::json::object;
    return object{
        {"vault", object{{"vault", 500 + round % 100},
                         {"glimmer", 250000},
                         {"shards", 1234},
                         {"brightDust", 56789}}},
        {"postmaster", object{{"total", round % 22},
                              {"ascendantShards", 3},
                              {"enhancementPrisms", 7},
                              {"spoils", 12}}},
        {"maxPower", object{{"total", "1810"}, {"base", "1800"}, {"artifact", round % 30}}},
        {"metrics", object{{"vanguard", 1234},
                           {"gambit", 56},
                           {"crucible", 7890},
                           {"trials", 12},
                           {"ironBanner", 345},
                           {"gunsmith", 67},
                           {"triumphs", 8901},
                           {"triumphsActive", 23},
                           {"battlePass", 45}}},
    };
}

// A key's context: `kind` followed by the number.
std::string key_name(char kind, int i) {
    std::string name(1, kind);
    name += std::to_string(i);
    return name;
}

// Shows 32 display keys of mixed kinds: eight each of vault, postmaster, power and metrics,
// with their different settings.
void show_deck(FakeHost& host) {
    const char* vault_items[] = {"vault", "glimmer", "dust", "brightDust", "shards"};
    const char* postmaster_items[] = {"", "spoils", "ascendantShards", "enhancementPrisms"};
    const char* power_types[] = {"all", "total", "base", "artifact"};
    const char* metrics[] = {"vanguard",   "gambit",         "crucible", "trials",
                             "ironBanner", "triumphsActive", "gunsmith", "triumphs"};
    for (int i = 0; i < 8; ++i) {
        const auto n = static_cast<std::size_t>(i);
        host.send(host_event::will_appear("com.vorn.streamdeck.vault", key_name('V', i),
                                          boost::json::object{{"item", vault_items[n % 5]}}));
        host.send(host_event::will_appear(
            "com.vorn.streamdeck.postmaster", key_name('P', i),
            boost::json::object{{"postmasterItem", postmaster_items[n % 4]},
                                {"style", i % 2 ? "count" : "percentage"}}));
        host.send(host_event::will_appear("com.vorn.streamdeck.power", key_name('W', i),
                                          boost::json::object{{"powerType", power_types[n % 4]}}));
        host.send(host_event::will_appear("com.vorn.streamdeck.metrics", key_name('M', i),
                                          boost::json::object{{"metric", metrics[n]}}));
    }
}

// Waits for `n` setImage frames; false on a timeout.
bool take_images(FakeHost& host, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
        if (!host.wait_for_event("setImage")) return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    int runs = 20;
    int idle_seconds = 10;
    int rounds = 1000;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string opt = argv[i];
        if (opt == "--runs") runs = std::atoi(argv[i + 1]);
        if (opt == "--idle-seconds") idle_seconds = std::atoi(argv[i + 1]);
        if (opt == "--rounds") rounds = std::atoi(argv[i + 1]);
    }

    std::vector<double> start_ms;
    std::vector<double> rss_kb;
    for (int r = 0; r < runs; ++r) {
        FakeHost host;
        const auto t0 = Clock::now();
        PluginProcess plugin(PluginProcess::host_args(host.port()));
        if (!host.next_frame()) {
            std::cerr << "no registration frame\n";
            return 1;
        }
        start_ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
        host.send(host_event::did_receive_global_settings(boost::json::object{}));
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        rss_kb.push_back(static_cast<double>(status_field_kb(plugin.pid(), "VmRSS")));
        host.close();
        plugin.wait_exit();
    }
    std::printf("start to registration frame: median %.2f ms (min %.2f, max %.2f, %d runs)\n",
                median(start_ms), *std::min_element(start_ms.begin(), start_ms.end()),
                *std::max_element(start_ms.begin(), start_ms.end()), runs);
    std::printf("resident memory after start: median %.0f kB\n", median(rss_kb));

    {
        FakeHost host;
        PluginProcess plugin(PluginProcess::host_args(host.port()));
        host.next_frame();
        show_deck(host);
        host.send(host_event::did_receive_global_settings(deck_settings(0)));
        // A key that appears while the first settings are merged may be drawn twice: wait for
        // every key once, then let the rest of the frames go.
        std::set<std::string> drawn;
        while (drawn.size() < deck_keys) {
            auto frame = host.wait_for_event("setImage");
            if (!frame) {
                std::cerr << "the deck was not drawn\n";
                return 1;
            }
            drawn.insert(std::string(frame->at("context").as_string()));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        while (host.next_frame(std::chrono::milliseconds(50))) {
        }
        const long rss_drawn = status_field_kb(plugin.pid(), "VmRSS");
        std::vector<double> redraw_ms;
        long rss_after_first_100 = 0;
        for (int r = 1; r <= rounds; ++r) {
            const auto t0 = Clock::now();
            host.send(host_event::did_receive_global_settings(deck_settings(r)));
            if (!take_images(host, deck_keys)) {
                std::cerr << "round " << r << ": not every key was redrawn\n";
                return 1;
            }
            redraw_ms.push_back(
                std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
            if (r == std::min(100, rounds)) {
                rss_after_first_100 = status_field_kb(plugin.pid(), "VmRSS");
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        const long rss_rounds = status_field_kb(plugin.pid(), "VmRSS");
        auto sorted = redraw_ms;
        std::sort(sorted.begin(), sorted.end());
        std::printf(
            "32 keys redrawn, didReceiveGlobalSettings sent to last setImage received: median "
            "%.2f ms (p90 %.2f, max %.2f, %d rounds)\n",
            median(redraw_ms), sorted[sorted.size() * 9 / 10], sorted.back(), rounds);
        std::printf(
            "resident memory with 32 drawn keys: %ld kB; after 100 rounds %ld kB; after %d "
            "rounds %ld kB\n",
            rss_drawn, rss_after_first_100, rounds, rss_rounds);

        if (idle_seconds > 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
            const double cpu0 = cpu_seconds(plugin.pid());
            const long switches0 = context_switches(plugin.pid());
            std::this_thread::sleep_for(std::chrono::seconds(idle_seconds));
            const double cpu1 = cpu_seconds(plugin.pid());
            const long switches1 = context_switches(plugin.pid());
            std::printf("idle %d s with 32 keys shown: CPU %.3f s, context switches %ld\n",
                        idle_seconds, cpu1 - cpu0, switches1 - switches0);
        }
        host.close();
        plugin.wait_exit();
    }
    return 0;
}
