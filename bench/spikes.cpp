#include "spikes.hpp"

#include <boost/json/object.hpp>
#include <boost/json/serialize.hpp>
#include <chrono>
#include <fstream>
#include <functional>
#include <iostream>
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
using namespace std::chrono_literals;

namespace {

constexpr std::string_view pull_item = "com.vorn.streamdeck.pull-item";
constexpr int item_keys = 4;

json::object item_settings(std::string_view item, const std::string& icon) {
    return json::object{{"item", item},      {"label", "Item"},    {"subtitle", "Kind"},
                        {"icon", icon},      {"overlay", nullptr}, {"element", "/element.png"},
                        {"inventory", true}, {"isExotic", false}};
}

// A pick of the web app for the key waiting for one: item `n`, with one of the icons at hand.
std::string pick(long n) {
    json::object selection =
        item_settings(numbered("picked", n), numbered("/icon", n % item_keys) + ".png");
    return json::serialize(json::object{
        {"action", "vorn:selection"},
        {"data", json::object{{"selectionType", "item"}, {"selection", std::move(selection)}}}});
}

// Starts the high-water mark of `pid` afresh from its resident memory now.
bool reset_peak(int pid) {
    std::ofstream out("/proc/" + std::to_string(pid) + "/clear_refs");
    out << "5";
    out.flush();
    return static_cast<bool>(out);
}

}  // namespace

SpikeFigures measure_spikes(const fs::path& exe) {
    SpikeFigures f;
    test::TempDir dir;
    test::TestCa ca;
    ca.write_certificate(dir / "ca.pem");
    test::IconServer icons(ca);
    for (long i = 0; i < item_keys; ++i) {
        icons.set_route(numbered("/icon", i) + ".png",
                        test::IconRoute::ok(test::png_bytes(test::photo_icon(96))));
    }
    icons.set_route("/element.png", test::IconRoute::ok(test::png_bytes(test::disc(32))));
    // An icon whose body is as long as a download may be: a small image, then padding.
    std::string huge = test::png_bytes(test::photo_icon(96));
    huge.resize(std::size_t{16} << 20, '\0');
    icons.set_route("/huge.png", test::IconRoute::ok(std::move(huge)));
    icons.set_route("/big.png", test::IconRoute::ok(test::png_bytes(test::photo_icon(1024))));

    const fs::path folder = dir / "plugin";
    fs::create_directory(folder);
    for (const auto& entry : fs::directory_iterator(exe.parent_path())) {
        if (entry.path().filename() == "cache") continue;
        fs::create_symlink(entry.path(), folder / entry.path().filename());
    }

    EchoHost host(deck_summary(0));
    const unsigned short port = test::free_port();
    test::Process plugin(folder / exe.filename(), test::PluginProcess::host_args(host.port()),
                         {{"VORN_COMPANION_PORT", std::to_string(port)},
                          {"VORN_ICON_HOST", icons.base_url()},
                          {"SSL_CERT_FILE", (dir / "ca.pem").string()}},
                         folder);
    if (!host.wait_connected()) {
        std::cerr << exe << ": the plugin did not connect\n";
        return f;
    }
    show_deck(host, false);
    for (long i = 0; i < item_keys; ++i) {
        host.send(test::host_event::will_appear(
            pull_item, numbered("I", i),
            item_settings(numbered("I", i), numbered("/icon", i) + ".png")));
    }
    // The key that takes the picks, with nothing picked yet.
    host.send(test::host_event::will_appear(pull_item, "S"));
    if (!host.wait_images(deck_keys + item_keys + 1, 30s) || !host.wait_quiet(500ms, 30s)) {
        std::cerr << exe << ": the keys were not drawn\n" << plugin.err();
        return f;
    }
    test::FakeWebApp app(port, test::WebAppOptions{"/spikes", std::nullopt, std::nullopt});
    if (!app.connect()) {
        std::cerr << exe << ": the web app could not connect\n";
        return f;
    }
    // The web app is taken in once the stored settings are in: the key's request for a pick
    // reaches it then.
    bool asked = false;
    for (int n = 0; !asked && n < 100; ++n) {
        host.send(test::host_event::send_to_plugin(pull_item, "S", {{"action", "select"}}));
        asked = app.next_frame(200ms).has_value();
    }
    if (!asked || !host.wait_quiet(500ms, 30s)) {
        std::cerr << exe << ": the pick was never asked for\n" << plugin.err();
        return f;
    }
    std::this_thread::sleep_for(2s);
    const int pid = plugin.pid();

    // Runs one spike: `run` does the work and waits for its end.
    auto spike = [&](std::string name, const std::function<bool()>& run) {
        Spike s{std::move(name)};
        s.before_kb = status_kb(pid, "VmRSS");
        if (!reset_peak(pid)) return false;
        if (!run() || !host.wait_quiet(500ms, 120s)) {
            std::cerr << exe << ": " << s.name << " did not end\n" << plugin.err();
            return false;
        }
        s.peak_kb = status_kb(pid, "VmHWM");
        std::this_thread::sleep_for(2s);
        s.after_kb = status_kb(pid, "VmRSS");
        f.spikes.push_back(std::move(s));
        return true;
    };
    // A pull-item key appears whose icon is downloaded and drawn: its one image ends the spike.
    auto appears = [&](const char* context, const char* icon) {
        return [&, context, icon] {
            const std::size_t drawn = host.counts().images;
            host.send(
                test::host_event::will_appear(pull_item, context, item_settings(context, icon)));
            return host.wait_images(drawn + 1, 60s);
        };
    };
    // The web app picks for the waiting key as fast as the plugin reads, while the host reads
    // nothing; then the host reads again.
    auto picks = [&] {
        host.pause_reading();
        for (long n = 1; n <= 20000; ++n) {
            app.send(pick(n));
            if (n % 32 == 0 && !app.wait_sent(30s)) return false;
        }
        const bool sent = app.wait_sent(30s);
        std::this_thread::sleep_for(500ms);
        host.resume_reading();
        return sent;
    };
    auto presses = [&] {
        const json::object settings{{"item", "I0"}};
        for (int n = 0; n < 10000; ++n) {
            host.send(test::host_event::key_down(pull_item, "I0", settings));
            host.send(test::host_event::key_up(pull_item, "I0", settings));
        }
        return true;
    };
    const bool ran = spike("16 MiB icon body", appears("H", "/huge.png")) &&
                     spike("1024 x 1024 icon", appears("B", "/big.png")) &&
                     spike("20,000 picks, host not reading", picks) &&
                     spike("10,000 presses of one key", presses);
    if (!ran) return f;
    f.ok = plugin.running();
    if (!f.ok) std::cerr << exe << ": the plugin ended during the spikes\n" << plugin.err();
    app.close();
    host.close();
    plugin.wait_exit();
    return f;
}

}  // namespace plugin::bench
