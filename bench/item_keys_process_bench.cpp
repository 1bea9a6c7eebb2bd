// Whole-process measurement of the item keys, driven by the fake host: 15 visible pull-item keys
// whose icons are in the plugin's disk cache, all redrawn after one didReceiveGlobalSettings.
// Timed from the event frame sent to the fifteenth setImage received (so it includes the two
// loopback WebSocket hops). The icon host is stopped before the timed rounds, so every redraw
// is served from the cache. Run from the build folder:
//   bench/item_keys_process_bench [--runs N]
#include <algorithm>
#include <boost/json/object.hpp>
#include <boost/json/value.hpp>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "soak_deck.hpp"
#include "support/fake_host.hpp"
#include "support/fake_web_app.hpp"
#include "support/icon_server.hpp"
#include "support/image_samples.hpp"
#include "support/plugin_process.hpp"
#include "support/temp_dir.hpp"

namespace json = boost::json;
namespace test = plugin::test;
namespace host_event = plugin::test::host_event;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int key_count = 15;
constexpr std::string_view pull_item = "com.vorn.streamdeck.pull-item";

// "<prefix><i><suffix>", appended piece by piece (GCC 12 warns falsely on `"x" + to_string(i)`
// at -O3).
std::string numbered(std::string_view prefix, int i, std::string_view suffix = {}) {
    std::string out(prefix);
    out += std::to_string(i);
    out += suffix;
    return out;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const auto n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

long resident_kb(int pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    }
    return -1;
}

// A mix of the looks a deck shows: exotic and legendary, at hand and not, with and without
// overlay; every key has an element badge.
json::object key_settings(int i) {
    json::object s{{"item", numbered("I", i)},
                   {"label", "Item"},
                   {"subtitle", "Kind"},
                   {"icon", numbered("/icon", i, ".png")},
                   {"overlay", i % 3 == 0 ? json::value("/overlay.png") : json::value(nullptr)},
                   {"element", "/element.png"},
                   {"inventory", i % 2 == 0},
                   {"isExotic", i % 5 == 0}};
    return s;
}

// Takes `key_count` setImage frames; false on timeout or on a key drawn without image.
bool all_drawn(test::FakeHost& host) {
    for (int i = 0; i < key_count; ++i) {
        auto frame = host.wait_for_event("setImage");
        if (!frame || !frame->at("payload").at("image").is_string()) return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    int runs = 50;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::string(argv[i]) == "--runs") runs = std::max(1, std::atoi(argv[i + 1]));
    }

    test::TempDir dir;
    test::TestCa ca;
    ca.write_certificate(dir / "ca.pem");
    test::IconServer icons(ca);
    for (int i = 0; i < key_count; ++i) {
        icons.set_route(numbered("/icon", i, ".png"),
                        test::IconRoute::ok(test::png_bytes(test::photo_icon(96))));
    }
    icons.set_route("/overlay.png", test::IconRoute::ok(test::png_bytes(test::band_overlay(96))));
    icons.set_route("/element.png", test::IconRoute::ok(test::png_bytes(test::disc(32))));

    // The plugin runs in a folder of its own so that its icon cache starts empty.
    const auto folder = dir / "plugin";
    test::link_plugin_folder(folder);

    test::FakeHost host;
    test::PluginProcess plugin(test::PluginProcess::host_args(host.port()),
                               test::Environment{
                                   {"VORN_COMPANION_PORT", std::to_string(test::free_port())},
                                   {"VORN_ICON_HOST", icons.base_url()},
                                   {"SSL_CERT_FILE", (dir / "ca.pem").string()},
                               },
                               folder);
    if (!host.wait_connected() || !host.wait_for_event("getGlobalSettings")) {
        std::cerr << "the plugin did not start\n";
        return 1;
    }
    host.send(host_event::did_receive_global_settings(json::object{}));
    for (int i = 0; i < key_count; ++i) {
        host.send(host_event::will_appear(pull_item, numbered("K", i), key_settings(i)));
    }
    if (!all_drawn(host)) {
        std::cerr << "the keys were not drawn\n" << plugin.err();
        return 1;
    }
    const auto downloads = icons.requests();
    icons.stop();

    std::vector<double> ms;
    double cpu_start = 0;
    for (int r = -3; r < runs; ++r) {  // three rounds of warm-up
        if (r == 0) cpu_start = plugin::bench::cpu_seconds(plugin.pid());
        json::object global{{"grayscale", r % 2 == 0}};
        const auto t0 = Clock::now();
        host.send(host_event::did_receive_global_settings(global));
        if (!all_drawn(host)) {
            std::cerr << "a redraw did not complete\n" << plugin.err();
            return 1;
        }
        if (r >= 0)
            ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    }
    std::printf(
        "%d pull-item keys redrawn after didReceiveGlobalSettings (cached icons): "
        "median %.2f ms (min %.2f, max %.2f, %d runs)\n",
        key_count, median(ms), *std::min_element(ms.begin(), ms.end()),
        *std::max_element(ms.begin(), ms.end()), runs);
    const double cpu_ms = (plugin::bench::cpu_seconds(plugin.pid()) - cpu_start) * 1000.0 / runs;
    std::printf("plugin CPU time per redraw of all %d keys: mean %.2f ms\n", key_count, cpu_ms);
    std::printf("per key: median %.3f ms; icon downloads before the timed rounds: %zu\n",
                median(ms) / key_count, downloads);
    std::printf("resident memory with %d drawn item keys: %ld kB\n", key_count,
                resident_kb(plugin.pid()));
    host.close();
    plugin.wait_exit();
    return 0;
}
