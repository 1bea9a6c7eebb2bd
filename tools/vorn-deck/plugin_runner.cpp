/*
 * Keeps one child process going in the loop of run: start it, pass on its output, wait for its
 * end, report it, pause, start again. restart_now and stop start nothing themselves; they set a
 * flag, signal the child or cancel the pause, and run acts on the flag once it wakes. The process
 * belongs to run, and child_ points to it only until its end has been seen. Flags and pointer have
 * no lock, so all calls belong on one thread.
 */
#include "plugin_runner.hpp"

#include <algorithm>
#include <boost/asio/as_tuple.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <memory>
#include <variant>

#include "random_id.hpp"

namespace vorn_deck {
namespace asio = boost::asio;

namespace {
constexpr auto kill_grace = std::chrono::seconds(3);
}

milliseconds Backoff::next(milliseconds previous, milliseconds ran_for) const {
    // With the defaults, quick ends give 500, 1000, 2000 and so on up to 16000 and then 30000 ms,
    // as 32000 is capped. A run of 10 s or more starts over at 500.
    if (ran_for >= steady || previous.count() <= 0) return first;
    return std::min(previous * 2, longest);
}

PluginRunner::PluginRunner(asio::any_io_executor executor, ChildCommand command,
                           std::function<std::vector<std::string>(const std::string&)> arguments,
                           Backoff backoff, RunnerEvents events)
    : executor_(executor),
      command_(std::move(command)),
      arguments_(std::move(arguments)),
      backoff_(backoff),
      events_(std::move(events)),
      pause_timer_(executor),
      kill_timer_(executor) {}

asio::awaitable<void> PluginRunner::pause(milliseconds duration) {
    pause_timer_.expires_after(duration);
    // as_tuple makes a cancelled wait return normally instead of throwing, so the caller must
    // check stopped_ again.
    co_await pause_timer_.async_wait(asio::as_tuple(asio::use_awaitable));
}

asio::awaitable<void> PluginRunner::run() {
    using namespace asio::experimental::awaitable_operators;
    milliseconds wait{0};
    const auto on_line = [this](bool from_error, std::string line) {
        if (events_.output) events_.output(from_error, std::move(line));
    };
    while (!stopped_) {
        if (wait.count() > 0) co_await pause(wait);
        if (stopped_) break;
        // Cleared just before the start: a request made during the pause is met by this start and
        // must not mark the next end as a restart.
        restart_at_once_ = false;

        const std::string uuid = random_hex();
        if (events_.starting) events_.starting(uuid);
        ChildCommand command = command_;
        command.args = arguments_(uuid);
        std::unique_ptr<ChildProcess> child;
        try {
            child = std::make_unique<ChildProcess>(executor_, command);
        } catch (const std::exception& e) {
            wait = backoff_.next(wait, milliseconds{0});
            if (events_.failed) events_.failed(e.what(), wait);
            continue;
        }
        child_ = child.get();
        const auto started = std::chrono::steady_clock::now();
        if (events_.started) events_.started(child->pid());

        // Output normally ends with the process; a grandchild that keeps the pipes open must
        // not keep the host from seeing the end, so whichever comes first decides.
        auto first = co_await (child->read_output(on_line) || child->wait());
        // Index 1 means the process ended first and holds its status; otherwise the output closed
        // first and the end is still to be awaited.
        const int status = first.index() == 1 ? std::get<1>(first) : co_await child->wait();
        child->drain_output(on_line);
        child_ = nullptr;
        kill_timer_.cancel();

        const auto ran_for =
            std::chrono::duration_cast<milliseconds>(std::chrono::steady_clock::now() - started);
        // A restart asked for is no crash: it neither waits nor lengthens the next wait.
        wait = restart_at_once_ ? milliseconds{0} : backoff_.next(wait, ran_for);
        if (events_.exited) {
            const EndCause cause = stopped_           ? EndCause::stop
                                   : restart_at_once_ ? EndCause::restart
                                                      : EndCause::ended;
            events_.exited(PluginEnd{status, stopped_ ? milliseconds{-1} : wait, cause});
        }
    }
}

void PluginRunner::end_child() {
    if (!child_) return;
    child_->signal(false);
    kill_timer_.expires_after(kill_grace);
    kill_timer_.async_wait([this, pid = child_->pid()](boost::system::error_code ec) {
        // cancel cannot call back a handler that is already queued, so the pid check keeps a late
        // one from hitting the next process.
        if (!ec && child_ && child_->pid() == pid) child_->signal(true);
    });
}

void PluginRunner::restart_now() {
    restart_at_once_ = true;
    if (child_) {
        end_child();
    } else {
        pause_timer_.cancel();
    }
}

void PluginRunner::stop() {
    stopped_ = true;
    pause_timer_.cancel();
    end_child();
}

}  // namespace vorn_deck
