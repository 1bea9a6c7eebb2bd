/*
 * Turns changes of the web-app link and of the open settings pages into queued messages. A change
 * updates the shared state and calls send_due() under one hold of mutex_; that queues the messages
 * due and may return a sender number. With the lock released, start_sender() spawns a task for
 * that number, which calls send_due() again for the messages still waiting.
 */
#include "host/companion_status.hpp"

#include <algorithm>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/this_coro.hpp>

#include "async/report_failure.hpp"
#include "files/fatal.hpp"
#include "host/host_commands.hpp"

namespace plugin::host {
namespace asio = boost::asio;
namespace json = boost::json;

json::object link_state_payload(const CompanionLink& link, async::Clock::time_point now) {
    json::value age = nullptr;
    if (link.last_update) {
        const auto ms =
            std::chrono::duration_cast<std::chrono::milliseconds>(now - *link.last_update);
        // A last_update later than now gives 0 rather than a negative age; fractions are cut, so
        // 2.7 ms becomes 2.
        age = std::max<std::int64_t>(0, ms.count());
    }
    json::object state;
    state.reserve(3);
    state.emplace("webApps", link.connections);
    state.emplace("updateAgeMs", std::move(age));
    state.emplace("portTaken", link.port_taken ? json::value(*link.port_taken) : json::value());
    return json::object{{"link", std::move(state)}};
}

CompanionStatus::CompanionStatus(std::shared_ptr<CommandQueue> commands,
                                 std::shared_ptr<const async::Clock> clock)
    : commands_(std::move(commands)), clock_(std::move(clock)) {}

std::optional<std::uint64_t> CompanionStatus::send_due() {
    const auto now = clock_->now();
    const auto due = pages_.take_due(now);
    if (!due.empty()) {
        const json::object payload = link_state_payload(link_, now);
        for (const auto& page : due) {
            // A newer message of a page takes the place of its unsent one.
            const auto pushed = commands_->push(
                {"sendToPropertyInspector", page.context},
                commands::send_to_property_inspector(page.action, page.context, payload));
            // A normally ended connection (Push::ended) passes quietly here; a failed one stops
            // the process.
            if (pushed == CommandQueue::Push::failed) files::fatal("Cannot send message");
        }
    }
    return sender_.wake_at(pages_.next_due());
}

// Holding self by value in the coroutine's frame keeps the object alive until the task ends; the
// lambda's reference points into that same frame.
asio::awaitable<void> CompanionStatus::send_later(std::shared_ptr<CompanionStatus> self,
                                                  std::uint64_t number) {
    co_await self->sender_.run(self->mutex_, *self->clock_, number,
                               [&self] { return self->send_due(); });
}

asio::awaitable<void> CompanionStatus::start_sender(std::optional<std::uint64_t> number) {
    if (!number) co_return;
    // shared_from_this() needs the object to be owned by a shared_ptr.
    asio::co_spawn(co_await asio::this_coro::executor, send_later(shared_from_this(), *number),
                   async::report_failure("link state"));
}

asio::awaitable<void> CompanionStatus::change(Change change,
                                              std::optional<std::uint16_t> port_taken) {
    std::optional<std::uint64_t> sender;
    {
        std::lock_guard lock(mutex_);
        switch (change) {
            case Change::opened:
                ++link_.connections;
                break;
            case Change::closed:
                // The count is unsigned: a close at 0 would otherwise wrap to a huge number.
                if (link_.connections > 0) --link_.connections;
                break;
            case Change::updated:
                link_.last_update = clock_->now();
                break;
            case Change::port:
                link_.port_taken = port_taken;
                break;
        }
        pages_.changed();
        sender = send_due();
    }
    // Awaited outside the lock's scope: a coroutine may resume on another thread, and a mutex must
    // be unlocked by the thread that locked it.
    co_await start_sender(sender);
}

asio::awaitable<void> CompanionStatus::connection_opened() {
    // Hands back the awaitable of change(): nothing is counted until the caller awaits it.
    return change(Change::opened);
}

asio::awaitable<void> CompanionStatus::connection_closed() {
    return change(Change::closed);
}

asio::awaitable<void> CompanionStatus::update_arrived() {
    return change(Change::updated);
}

asio::awaitable<void> CompanionStatus::port_state(std::optional<std::uint16_t> taken) {
    return change(Change::port, taken);
}

asio::awaitable<void> CompanionStatus::page_appeared(std::string action, std::string context) {
    std::optional<std::uint64_t> sender;
    {
        std::lock_guard lock(mutex_);
        // The schedule takes the context first, the reverse of this method's own parameters.
        pages_.appeared(std::move(context), std::move(action));
        sender = send_due();
    }
    co_await start_sender(sender);
}

void CompanionStatus::page_disappeared(std::string_view context) {
    std::lock_guard lock(mutex_);
    pages_.disappeared(context);
}

}  // namespace plugin::host
