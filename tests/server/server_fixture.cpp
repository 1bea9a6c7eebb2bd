/*
 * Runs the companion server on four threads for one test and gives the test ways to wait for it.
 * The constructor queues the server's coroutine and then starts the threads; the destructor stops
 * and joins them before handing the links to a process-wide store. Tests follow progress from
 * outside, through marker frames sent to the clients and by polling the host command queue.
 */
#include "server/server_fixture.hpp"

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/strand.hpp>
#include <memory>
#include <mutex>
#include <vector>

#include "async/clock.hpp"
#include "host/dispatch_link.hpp"

namespace plugin::test {
namespace asio = boost::asio;

namespace {

// What the server's tasks may still wait on when a test ends: the io_context, whose pending
// operations hold their frames, and the host link. Those tasks are abandoned, not unwound, as in
// the plugin process; kept here for the rest of the test process, their frames stay reachable,
// and the leak check at its end reports only what was really lost.
struct Abandoned {
    std::mutex mutex;
    std::vector<std::unique_ptr<asio::io_context>> contexts;
    std::vector<host::HostLink> links;
    std::vector<host::WebAppLink> web_apps;
};

// Allocated once and never deleted, so no destructor runs at process exit; the static pointer
// keeps everything reachable.
Abandoned& abandoned() {
    static auto* const kept = new Abandoned;
    return *kept;
}

asio::io_context& kept_context() {
    Abandoned& kept = abandoned();
    std::lock_guard lock(kept.mutex);
    // The lock covers only the insertion. The reference stays valid as the vector grows, because
    // the vector moves pointers and not contexts. The hint of 4 matches the threads started below.
    return *kept.contexts.emplace_back(std::make_unique<asio::io_context>(4));
}

}  // namespace

ServerTest::ServerTest(server::ServerConfig config)
    : io_(kept_context()),
      rig_(io_.get_executor(), std::make_shared<async::SteadyClock>(), "UUID") {
    config.port = port_;
    config.port_text = std::to_string(port_);
    asio::co_spawn(
        asio::make_strand(io_),
        server::run_server(rig_.link, rig_.web_app, config, rig_.state, io_.get_executor()),
        [](std::exception_ptr e) {
            // Rethrown here, a server failure leaves io_.run() and then the thread function, which
            // terminates the test process.
            if (e) std::rethrow_exception(e);
        });
    for (int i = 0; i < 4; ++i) {
        threads_.emplace_back([this] {
            // Without the guard, run would return as soon as the context had no work, and the
            // thread would be lost to later tasks.
            auto work = asio::make_work_guard(io_);
            io_.run();
        });
    }
}

ServerTest::~ServerTest() {
    io_.stop();
    // stop ends run despite the work guards. After the joins no handler can run, so the abandoned
    // frames never touch the rig's members once they are destroyed.
    for (auto& t : threads_) t.join();
    Abandoned& kept = abandoned();
    std::lock_guard lock(kept.mutex);
    kept.links.push_back(rig_.link);
    kept.web_apps.push_back(rig_.web_app);
}

void ServerTest::load_global_settings(const boost::json::object& stored) {
    host::DispatchLink(link_).global().merge(stored);
}

std::unique_ptr<FakeWebApp> ServerTest::connect(std::string path) {
    auto client = std::make_unique<FakeWebApp>(
        port_, WebAppOptions{std::move(path), std::nullopt, std::nullopt});
    // EXPECT, because ASSERT cannot be used in a function that returns a value; the client is
    // returned even when connecting failed.
    EXPECT_TRUE(client->connect());
    return client;
}

void ServerTest::sync(const std::vector<FakeWebApp*>& clients) {
    auto pending = clients;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!pending.empty()) {
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "clients never registered";
        // A client not yet registered misses a marker, so a new one goes out each round. If A sees
        // sync-0 but B only sync-1, A still has sync-1 unread, and the final marker below clears
        // such leftovers.
        web_app_.send("sync-" + std::to_string(markers_++));
        std::erase_if(pending, [](FakeWebApp* c) {
            while (auto f = c->next_frame(std::chrono::milliseconds(100))) {
                if (f->find("sync-") != std::string::npos) return true;
            }
            return false;
        });
    }
    const std::string last = "sync-last-" + std::to_string(markers_++);
    web_app_.send(last);
    for (FakeWebApp* c : clients) {
        while (auto f = c->next_frame()) {
            if (f->find(last) != std::string::npos) break;
        }
    }
}

std::optional<std::string> ServerTest::next_command(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        // The queue is tried before the clock, so even a zero timeout takes a command that is
        // already there.
        if (auto command = commands_->try_pop()) return command;
        if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

std::optional<std::string> ServerTest::command_containing(std::string_view text) {
    // Commands that do not match are lost to later checks, and the timeout starts afresh for each
    // command.
    while (auto command = next_command()) {
        if (command->find(text) != std::string::npos) return command;
    }
    return std::nullopt;
}

}  // namespace plugin::test
