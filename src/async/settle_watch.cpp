/*
 * Turns a run of busy() calls into one callback after a quiet stretch. busy() stores the time and
 * spawns wait_for_pause when no task waits; that task sleeps and looks again until the stored time
 * stops moving. The two meet only in latest_ and waiting_.
 */
#include "async/settle_watch.hpp"

#include <boost/asio/co_spawn.hpp>

#include "async/report_failure.hpp"

namespace plugin::async {

SettleWatch::SettleWatch(boost::asio::any_io_executor executor, std::shared_ptr<const Clock> clock,
                         Clock::time_point::duration quiet, std::function<void()> settled)
    : executor_(std::move(executor)),
      clock_(std::move(clock)),
      quiet_(quiet),
      settled_(std::move(settled)) {}

std::shared_ptr<SettleWatch> SettleWatch::make(boost::asio::any_io_executor executor,
                                               std::shared_ptr<const Clock> clock,
                                               Clock::time_point::duration quiet,
                                               std::function<void()> settled) {
    return std::make_shared<SettleWatch>(std::move(executor), std::move(clock), quiet,
                                         std::move(settled));
}

void SettleWatch::busy() {
    latest_.store(clock_->now().time_since_epoch().count(), std::memory_order_relaxed);
    // The plain load spares the exchange while a task waits; when several callers find none, the
    // exchange lets just one spawn it.
    if (waiting_.load(std::memory_order_relaxed) || waiting_.exchange(true)) return;
    boost::asio::co_spawn(executor_, wait_for_pause(shared_from_this()),
                          report_failure("settle watch"));
}

boost::asio::awaitable<void> SettleWatch::wait_for_pause(std::shared_ptr<SettleWatch> self) {
    for (;;) {
        const auto latest = self->latest_.load(std::memory_order_relaxed);
        const Clock::time_point pause =
            Clock::time_point(Clock::time_point::duration(latest)) + self->quiet_;
        // With a quiet of 100 ms and calls at 0 and 60, the task wakes at 100, finds the pause now
        // due at 160 and sleeps again.
        if (self->clock_->now() < pause) {
            co_await self->clock_->sleep_until(pause);
            continue;
        }
        self->waiting_.store(false);
        if (self->latest_.load() == latest) break;
        // A busy() came between the look above and the store: if it found this task still
        // waiting, it started none, and this one waits for its pause.
        if (self->waiting_.exchange(true)) co_return;
    }
    // waiting_ is already false, so a busy() during the callback starts a new task.
    self->settled_();
}

}  // namespace plugin::async
