// Companion link throughput, in this process over real loopback sockets:
// - vorn:update messages per second that one web-app client pushes through the server's
//   handling (decode, EquippedItems, set_global_settings with the whole document), counted when
//   the host commands are queued;
// - requests per second that the broadcast fans out to 8 connected clients (half of them
//   paired, so the token is inserted), counted when every client has read every request.
#include <benchmark/benchmark.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/strand.hpp>
#include <boost/json/serialize.hpp>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "async/clock.hpp"
#include "async/report_failure.hpp"
#include "host/dispatch_link.hpp"
#include "host/host_link.hpp"
#include "server/companion_server.hpp"
#include "shared/plugin_state.hpp"
#include "support/fake_web_app.hpp"
#include "support/link_rig.hpp"

namespace {

namespace asio = boost::asio;
namespace json = boost::json;
using namespace plugin;

// A server on its own io_context, with as many threads as the plugin would use, whose host
// commands are drained and counted as the host connection's writer would take them.
class Harness {
public:
    explicit Harness(const json::object& stored)
        : rig_(io_.get_executor(), std::make_shared<async::SteadyClock>(), "UUID") {
        server::ServerConfig config;
        config.port = port_;
        config.port_text = std::to_string(port_);
        host::DispatchLink(rig_.link).global().merge(stored);
        asio::co_spawn(
            asio::make_strand(io_),
            server::run_server(rig_.link, rig_.web_app, config, rig_.state, io_.get_executor()),
            async::report_failure("server"));
        asio::co_spawn(asio::make_strand(io_), drain(), async::report_failure("drain"));
        const unsigned n = std::max(1u, std::thread::hardware_concurrency());
        for (unsigned i = 0; i < n; ++i) {
            threads_.emplace_back([this] {
                auto work = asio::make_work_guard(io_);
                io_.run();
            });
        }
    }

    ~Harness() {
        io_.stop();
        for (auto& t : threads_) t.join();
    }

    unsigned short port() const { return port_; }
    const host::WebAppLink& web_app() const { return rig_.web_app; }

    // Waits until `count` host commands have been queued since the start.
    bool wait_commands(std::size_t count) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(60),
                                 [&] { return commands_seen_ >= count; });
    }

private:
    asio::awaitable<void> drain() {
        while (auto command = co_await rig_.commands->pop()) {
            benchmark::DoNotOptimize(command->data());
            std::lock_guard lock(mutex_);
            ++commands_seen_;
            changed_.notify_all();
        }
    }

    asio::io_context io_;
    test::LinkRig rig_;
    const unsigned short port_ = test::free_port();
    std::vector<std::thread> threads_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::size_t commands_seen_ = 0;
};

// An inventory summary of the size the web app sends.
std::string update_message() {
    json::array equipped;
    for (int i = 0; i < 30; ++i) equipped.emplace_back(std::to_string(6917529000000000000 + i));
    json::object metrics;
    for (const char* name : {"gambit", "trials", "ironBanner", "crucible", "vanguard", "raids",
                             "dungeons", "battlePass", "triumphs"}) {
        metrics[name] = 123456;
    }
    json::object data{
        {"vault", {{"vault", 512}, {"glimmer", 250000}, {"brightDust", 12345}, {"shards", 999}}},
        {"postmaster",
         {{"total", 12}, {"ascendantShards", 3}, {"enhancementPrisms", 4}, {"spoils", 5}}},
        {"maxPower", {{"total", "1810.5"}, {"base", "1800"}, {"artifact", 10}}},
        {"metrics", metrics},
        {"farmingMode", false},
        {"equippedItems", equipped},
    };
    return json::serialize(json::object{{"action", "vorn:update"}, {"data", data}});
}

void BM_UpdateThroughput(benchmark::State& state) {
    constexpr std::size_t batch = 500;
    Harness harness(json::object{{"tokens", {{"bench", "T"}}}});
    test::FakeWebApp client(harness.port(), {"/bench", std::nullopt, std::nullopt});
    if (!client.connect()) {
        state.SkipWithError("cannot connect");
        return;
    }
    const std::string update = update_message();
    std::size_t sent = 0;
    for (auto _ : state) {
        for (std::size_t i = 0; i < batch; ++i) client.send(update);
        sent += batch;
        // Each update queues setGlobalSettings and getGlobalSettings.
        if (!harness.wait_commands(2 * sent)) {
            state.SkipWithError("updates not handled");
            return;
        }
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(sent));
    state.SetBytesProcessed(static_cast<std::int64_t>(sent * update.size()));
}
BENCHMARK(BM_UpdateThroughput)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BroadcastFanOut8(benchmark::State& state) {
    constexpr std::size_t batch = 500;
    constexpr int clients_count = 8;
    json::object tokens;
    for (int i = 0; i < clients_count / 2; ++i)
        tokens["c" + std::to_string(i)] = "token-" + std::to_string(i);
    Harness harness(json::object{{"tokens", tokens}});
    std::vector<std::unique_ptr<test::FakeWebApp>> clients;
    for (int i = 0; i < clients_count; ++i) {
        clients.push_back(std::make_unique<test::FakeWebApp>(
            harness.port(),
            test::WebAppOptions{"/c" + std::to_string(i), std::nullopt, std::nullopt}));
        if (!clients.back()->connect()) {
            state.SkipWithError("cannot connect");
            return;
        }
    }
    // Until every client is registered, requests may miss some of them.
    std::vector<std::size_t> received(clients_count, 0);
    for (bool all = false; !all;) {
        harness.web_app().send(R"({"action": "refresh"})");
        all = true;
        for (int i = 0; i < clients_count; ++i) {
            while (clients[i]->next_frame(std::chrono::milliseconds(50))) ++received[i];
            all = all && received[i] > 0;
        }
    }

    const std::string request =
        R"({"action": "search", "search":"is:weapon","page":null,"pullItems":null})";
    std::size_t sent = 0;
    for (auto _ : state) {
        for (std::size_t i = 0; i < batch; ++i) harness.web_app().send(request);
        sent += batch;
        for (int i = 0; i < clients_count; ++i) {
            if (!clients[i]->wait_received(received[i] + sent, std::chrono::seconds(60))) {
                state.SkipWithError("requests not delivered");
                return;
            }
        }
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(sent));
}
BENCHMARK(BM_BroadcastFanOut8)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
