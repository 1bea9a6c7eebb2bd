// A bounded soak of the whole process. Web-app clients each send a run of messages — updates
// mostly, with pairing confirms and resets among them, and a reconnection now and then — while
// 32 display keys are shown and redrawn from every echo of the host, a refresh key is pressed
// now and then (a request to every client), and the icon host that serves the artifact icon of
// two metrics keys fails now and then (404s for some icons, and stopped for a while).
//
// Every update of client i carries the member "soak<i>" with the message's number. At the end
// the host's stored document must hold each client's last number: a client whose number differs
// lost messages. Also reports the plugin's resident memory over the run.
//
// The clients keep at most --window messages unanswered: an update is sent only while the host
// stores one of the client's last that many. Run from the build folder:
//   bench/soak_bench [--clients 8] [--messages 100000] [--window 64]
#include <algorithm>
#include <atomic>
#include <boost/json/serialize.hpp>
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
#include "support/icon_server.hpp"
#include "support/image_samples.hpp"
#include "support/plugin_process.hpp"
#include "support/temp_dir.hpp"

namespace bench = plugin::bench;
namespace test = plugin::test;
namespace json = boost::json;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

namespace {

struct Options {
    int clients = 8;
    long messages = 100'000;
    long window = 64;
};

// Message k of a client: which kind it is. The last one is always an update.
enum class Kind { update, confirm, reset };
Kind kind_of(long k, long last) {
    if (k == last) return Kind::update;
    if (k % 997 == 0) return Kind::reset;
    if (k % 101 == 0) return Kind::confirm;
    return Kind::update;
}
constexpr long reconnect_every = 1000;
// The artifact icon changes every this many messages of a client, so it is fetched again.
constexpr long icon_every = 250;

// What every client thread shares with the driver.
struct Shared {
    bench::EchoHost& host;
    const Options& options;
    const unsigned short port;
    std::atomic<long> sent{0};  // messages of every client
    std::atomic<bool> stalled{false};
};

// Waits until the host stores, for client `member`, an update no more than `window` messages
// older than `last_update`, the client's last one sent: the plugin may coalesce writes, so
// progress is what the host stores, not how many writes it got. False after a minute without
// progress.
bool wait_caught_up(Shared& s, const std::string& member, long last_update) {
    auto stored_number = [&] {
        const auto stored = s.host.stored();
        const json::value* v = stored.if_contains(member);
        return v && v->is_int64() ? v->as_int64() : 0L;
    };
    auto last_progress = Clock::now();
    long last = stored_number();
    for (;;) {
        const long now = stored_number();
        if (last_update - now <= s.options.window) return true;
        if (now != last) {
            last = now;
            last_progress = Clock::now();
        } else if (Clock::now() - last_progress > 60s || s.stalled) {
            s.stalled = true;
            return false;
        }
        std::this_thread::sleep_for(1ms);
    }
}

// One web-app client: its messages in order, reconnecting now and then. Returns the number of
// its last update, or -1 when the run stalled.
long run_client(Shared& s, int index) {
    const std::string path = bench::numbered("/soak-", index);
    const std::string member = bench::numbered("soak", index);
    auto client = std::make_unique<test::FakeWebApp>(
        s.port, test::WebAppOptions{path, std::nullopt, std::nullopt});
    if (!client->connect()) return -1;
    long last_update = 0;
    for (long k = 1; k <= s.options.messages; ++k) {
        if (k % reconnect_every == 0) {
            client->wait_sent();
            client->close();
            client = std::make_unique<test::FakeWebApp>(
                s.port, test::WebAppOptions{path, std::nullopt, std::nullopt});
            if (!client->connect()) return -1;
        }
        if (!wait_caught_up(s, member, last_update)) return -1;
        switch (kind_of(k, s.options.messages)) {
            case Kind::update: {
                json::object data = bench::deck_summary(
                    static_cast<int>(k % 1000),
                    bench::numbered("/artifact", (k / icon_every) % 8) + ".png");
                data[member] = k;
                client->send(json::object{{"action", "vorn:update"}, {"data", data}});
                last_update = k;
                break;
            }
            case Kind::confirm:
                client->send(json::object{
                    {"action", "authorization:confirm"},
                    {"data", {{"token", bench::numbered("T", index * 1'000'000L + k)}}}});
                break;
            case Kind::reset:
                client->send(R"({"action":"authorization:reset"})");
                break;
        }
        ++s.sent;
    }
    client->wait_sent();
    return last_update;
}

// The icon host: up, serving even-numbered artifact icons (the others are 404s); every
// `period` it goes down for a while and comes back on the same port.
class FlakyIcons {
public:
    // Serves on `port` from now on.
    FlakyIcons(const test::TestCa& ca, unsigned short port) : ca_(ca), port_(port) { start(port_); }

    std::string base_url() const { return "https://localhost:" + std::to_string(port_); }

    void run(const std::atomic<bool>& done) {
        while (!done) {
            std::this_thread::sleep_for(2s);
            server_.reset();  // its connections too, so the port is free again
            ++outages_;
            std::this_thread::sleep_for(700ms);
            start(port_);
        }
    }
    int outages() const { return outages_; }

private:
    void start(unsigned short port) {
        test::IconServerOptions options;
        options.port = port;
        server_ = std::make_unique<test::IconServer>(ca_, options);
        for (int i = 0; i < 8; i += 2) {
            server_->set_route(bench::numbered("/artifact", i) + ".png",
                               test::IconRoute::ok(test::png_bytes(test::photo_icon(144))));
        }
    }

    const test::TestCa& ca_;
    std::unique_ptr<test::IconServer> server_;
    const unsigned short port_;
    std::atomic<int> outages_{0};
};

}  // namespace

int main(int argc, char** argv) {
    Options options;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string opt = argv[i];
        if (opt == "--clients") options.clients = std::max(1, std::atoi(argv[i + 1]));
        if (opt == "--messages") options.messages = std::max(1L, std::atol(argv[i + 1]));
        if (opt == "--window") options.window = std::max(1L, std::atol(argv[i + 1]));
    }

    test::TempDir dir;
    test::TestCa ca;
    ca.write_certificate(dir / "ca.pem");
    FlakyIcons icons(ca, test::free_port());
    // The plugin runs in a folder of its own so that its icon cache starts empty.
    const auto folder = dir / "plugin";
    test::link_plugin_folder(folder);

    bench::EchoHost host(bench::deck_summary(0, "/artifact0.png"));
    const unsigned short port = test::free_port();
    test::PluginProcess plugin(test::PluginProcess::host_args(host.port()),
                               {{"VORN_COMPANION_PORT", std::to_string(port)},
                                {"VORN_ICON_HOST", icons.base_url()},
                                {"SSL_CERT_FILE", (dir / "ca.pem").string()}},
                               folder);
    if (!host.wait_connected()) {
        std::cerr << "the plugin did not connect\n";
        return 1;
    }
    bench::show_deck(host, true);
    if (!host.wait_images(bench::deck_keys, 30s)) {
        std::cerr << "the deck was not drawn\n" << plugin.err();
        return 1;
    }
    host.wait_quiet(500ms, 30s);
    const int pid = plugin.pid();
    const long rss_start = bench::status_kb(pid, "VmRSS");
    std::printf(
        "soak: %d clients x %ld messages, window %ld; deck drawn: VmRSS %ld kB, "
        "VmHWM %ld kB\n",
        options.clients, options.messages, options.window, rss_start,
        bench::status_kb(pid, "VmHWM"));
    std::fflush(stdout);

    Shared shared{host, options, port};
    std::atomic<bool> done{false};
    std::thread icon_thread([&] { icons.run(done); });
    // Requests to every client now and then.
    std::thread presser([&] {
        for (int i = 0; !done; ++i) {
            std::this_thread::sleep_for(100ms);
            host.send(test::host_event::key_down("com.vorn.streamdeck.refresh", "R1"));
            host.send(test::host_event::key_up("com.vorn.streamdeck.refresh", "R1"));
        }
    });
    // Resident memory sampled over the run, with the share of messages sent.
    struct Sample {
        double progress;
        long rss;
    };
    std::vector<Sample> samples;
    std::thread sampler([&] {
        const double total =
            static_cast<double>(options.clients) * static_cast<double>(options.messages);
        while (!done) {
            samples.push_back(
                {static_cast<double>(shared.sent.load()) / total, bench::status_kb(pid, "VmRSS")});
            std::this_thread::sleep_for(250ms);
        }
    });

    const auto t0 = Clock::now();
    std::vector<long> last(static_cast<std::size_t>(options.clients), -1);
    {
        std::vector<std::thread> clients;
        for (int i = 0; i < options.clients; ++i) {
            clients.emplace_back(
                [&, i] { last[static_cast<std::size_t>(i)] = run_client(shared, i); });
        }
        for (auto& t : clients) t.join();
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
    done = true;
    icon_thread.join();
    presser.join();
    sampler.join();
    const bool settled = host.wait_quiet(2s, 5min);

    const auto stored = host.stored();
    int lost = 0;
    for (int i = 0; i < options.clients; ++i) {
        const json::value* v = stored.if_contains(bench::numbered("soak", i));
        const long want = last[static_cast<std::size_t>(i)];
        const long got = v && v->is_int64() ? v->as_int64() : -1;
        if (got != want) {
            ++lost;
            std::printf("client %d: last update %ld, host stores %ld\n", i, want, got);
        }
    }
    const auto counts = host.counts();
    std::printf(
        "%ld messages in %.1f s (%.0f/s)%s; plugin %s; host got %zu global writes, "
        "%zu echoes, %zu images, %zu frames not JSON; icon host down %d times\n",
        shared.sent.load(), seconds, static_cast<double>(shared.sent.load()) / seconds,
        shared.stalled ? " — STALLED" : "", plugin.running() ? "running" : "NOT running",
        counts.global_writes, counts.global_answers, counts.images, counts.not_json,
        icons.outages());
    std::printf("clients whose last update the host does not store: %d of %d%s\n", lost,
                options.clients, settled ? "" : " (the plugin had not settled)");

    auto rss_at = [&](double progress) {
        for (const auto& s : samples) {
            if (s.progress >= progress) return s.rss;
        }
        return samples.empty() ? -1L : samples.back().rss;
    };
    long rss_max = rss_start;
    for (const auto& s : samples) rss_max = std::max(rss_max, s.rss);
    const long rss_end = bench::status_kb(pid, "VmRSS");
    std::printf(
        "VmRSS kB: start %ld, at 10%% %ld, 50%% %ld, 90%% %ld, end %ld, max %ld; "
        "drift 10%%->end %+ld kB; VmHWM %ld kB\n",
        rss_start, rss_at(0.1), rss_at(0.5), rss_at(0.9), rss_end, rss_max, rss_end - rss_at(0.1),
        bench::status_kb(pid, "VmHWM"));
    host.close();
    plugin.wait_exit();
    return lost == 0 && !shared.stalled ? 0 : 2;
}
