/*
 * Measures what a flood of web-app updates costs the plugin in images, icon decodes, CPU time and
 * peak memory. measure_flood starts the plugin from a temporary folder with an EchoHost and an
 * icon server to talk to, waits until the keys are drawn and quiet, and only then takes its
 * baselines. After the flood has drained, counts and CPU time are reported as differences to them.
 * ok is set only once the figures are filled in, so an early return leaves it unset.
 */
#include "flood.hpp"

#include <boost/json/object.hpp>
#include <cstdint>
#include <fstream>
#include <iostream>
#include <string>
#include <thread>

#include "echo_host.hpp"
#include "soak_deck.hpp"
#include "support/fake_host.hpp"
#include "support/fake_web_app.hpp"
#include "support/icon_server.hpp"
#include "support/image_samples.hpp"
#include "support/plugin_process.hpp"
#include "support/temp_dir.hpp"

namespace plugin::bench {
namespace json = boost::json;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

namespace {

constexpr std::string_view pull_item = "com.vorn.streamdeck.pull-item";
constexpr std::string_view metrics = "com.vorn.streamdeck.metrics";

// The looks of a deck of item keys: exotic and legendary, at hand and not, with and without
// overlay, each with an element badge and an icon of its own.
json::object item_settings(long i) {
    // The three flags repeat with periods 3, 2 and 5, so 30 keys in a row bring all their
    // combinations: key 6 has an overlay, inventory true and isExotic false, key 15 an overlay,
    // inventory false and isExotic true. The icon path has to match the route that measure_flood
    // sets for the same i.
    return json::object{{"item", numbered("I", i)},
                        {"label", "Item"},
                        {"subtitle", "Kind"},
                        {"icon", numbered("/icon", i) + ".png"},
                        {"overlay", i % 3 == 0 ? json::value("/overlay.png") : json::value()},
                        {"element", "/element.png"},
                        {"inventory", i % 2 == 0},
                        {"isExotic", i % 5 == 0}};
}

// The count the preloaded decode counter keeps in `file`; 0 before the first decode.
std::uint64_t decodes(const fs::path& file) {
    // A file that is missing or shorter than 8 bytes fails the read, which gives 0.
    std::ifstream in(file, std::ios::binary);
    std::uint64_t count = 0;
    in.read(reinterpret_cast<char*>(&count), sizeof count);
    return in ? count : 0;
}

// Unsent frames the client may hold: it sends as fast as the plugin reads, no faster.
constexpr std::size_t client_window = 32;

}  // namespace

FloodFigures measure_flood(const fs::path& exe, const fs::path& run_as,
                           std::chrono::seconds seconds, const fs::path& decode_counter) {
    FloodFigures f;
    test::TempDir dir;
    test::TestCa ca;
    ca.write_certificate(dir / "ca.pem");
    test::IconServer icons(ca);
    for (long i = 0; i < static_cast<long>(flood_item_keys); ++i) {
        icons.set_route(numbered("/icon", i) + ".png",
                        test::IconRoute::ok(test::png_bytes(test::photo_icon(96))));
    }
    icons.set_route("/overlay.png", test::IconRoute::ok(test::png_bytes(test::band_overlay(96))));
    icons.set_route("/element.png", test::IconRoute::ok(test::png_bytes(test::disc(32))));

    const fs::path folder = dir / "plugin";
    fs::create_directory(folder);
    for (const auto& entry : fs::directory_iterator(exe.parent_path())) {
        const fs::path name = entry.path().filename();
        // Leaving out cache keeps this run from using or changing what the folder of exe has
        // cached.
        if (name == "cache") continue;
        // With run_as given, the link with exe's name leads to that program, which then runs
        // beside exe's other files. Link targets are stored as passed, so both paths have to be
        // absolute.
        fs::create_symlink(name == exe.filename() && !run_as.empty() ? run_as : entry.path(),
                           folder / name);
    }

    const fs::path count_file = dir / "decodes";
    EchoHost host(deck_summary(0));
    const unsigned short port = test::free_port();
    // An empty decode_counter gives an empty LD_PRELOAD, which the loader ignores; a build with
    // the counter linked in still writes to the file in VORN_BENCH_DECODES.
    test::Process plugin(folder / exe.filename(), test::PluginProcess::host_args(host.port()),
                         {{"VORN_COMPANION_PORT", std::to_string(port)},
                          {"VORN_ICON_HOST", icons.base_url()},
                          {"SSL_CERT_FILE", (dir / "ca.pem").string()},
                          {"LD_PRELOAD", decode_counter.string()},
                          {"VORN_BENCH_DECODES", count_file.string()}},
                         folder);
    if (!host.wait_connected()) {
        std::cerr << exe << ": the plugin did not connect\n";
        return f;
    }
    for (long i = 0; i < static_cast<long>(flood_item_keys); ++i)
        host.send(test::host_event::will_appear(pull_item, numbered("I", i), item_settings(i)));
    // There are eight names, so flood_metrics_keys must not go above 8.
    const char* shown[] = {"vanguard", "gambit",   "crucible",   "trials",
                           "triumphs", "gunsmith", "ironBanner", "triumphsActive"};
    for (std::size_t i = 0; i < flood_metrics_keys; ++i) {
        host.send(test::host_event::will_appear(metrics, numbered("M", static_cast<long>(i)),
                                                json::object{{"metric", shown[i]}}));
    }
    constexpr std::size_t keys = flood_item_keys + flood_metrics_keys;
    // The image count alone could be reached while some keys are still being redrawn, so the quiet
    // has to follow before the baselines are taken.
    if (!host.wait_images(keys, 30s) || !host.wait_quiet(500ms, 30s)) {
        std::cerr << exe << ": the keys were not drawn\n" << plugin.err();
        return f;
    }
    const int pid = plugin.pid();
    // VmHWM is the peak of resident memory, so the flood shows only in how far it rises above this
    // value.
    f.hwm_before_kb = status_kb(pid, "VmHWM");

    test::FakeWebApp app(port, test::WebAppOptions{"/flood", std::nullopt, std::nullopt});
    if (!app.connect()) {
        std::cerr << exe << ": the web app could not connect\n";
        return f;
    }
    const auto before = host.counts();
    const std::uint64_t decodes0 = decodes(count_file);
    const double cpu0 = cpu_seconds(pid);
    const auto until = Clock::now() + seconds;
    for (int k = 1; Clock::now() < until; ++k) {
        app.send(json::object{{"action", "vorn:update"}, {"data", deck_summary(k)}});
        ++f.updates;
        if (f.updates % client_window == 0) app.wait_sent(30s);
    }
    app.wait_sent(30s);
    // The last update's echo and redraws are part of its cost.
    host.wait_quiet(1s, 60s);
    const double cpu = cpu_seconds(pid) - cpu0;
    f.item_compositions = decodes(count_file) - decodes0;
    const auto after = host.counts();
    f.hwm_kb = status_kb(pid, "VmHWM");
    f.echoes = after.global_answers - before.global_answers;
    f.images = after.images - before.images;
    const double updates = static_cast<double>(f.updates);
    // Per key and per update: 5000 images for 10 keys and 1000 updates give 0.5. seconds has to be
    // positive, or no update is sent and these divisions are by zero.
    f.images_per_key_update = static_cast<double>(f.images) / static_cast<double>(keys) / updates;
    f.compositions_per_item_key_update =
        static_cast<double>(f.item_compositions) / static_cast<double>(flood_item_keys) / updates;
    f.cpu_ms_per_update = cpu * 1000.0 / updates;
    f.ok = true;
    app.close();
    host.close();
    plugin.wait_exit();
    return f;
}

}  // namespace plugin::bench
