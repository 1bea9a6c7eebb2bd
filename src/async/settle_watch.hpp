#pragma once

#include <atomic>
#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <functional>
#include <memory>

#include "async/clock.hpp"

namespace plugin::async {

// Runs `settled` once work has paused: busy() says that work goes on, from any thread and without
// waking anyone (a clock read and two atomic operations); the first busy() after a pause starts
// one task on `executor` that sleeps until `quiet` has passed since the latest busy(), then runs
// `settled` once and ends. While nothing calls busy(), nothing wakes for it.
class SettleWatch : public std::enable_shared_from_this<SettleWatch> {
public:
    SettleWatch(boost::asio::any_io_executor executor, std::shared_ptr<const Clock> clock,
                Clock::time_point::duration quiet, std::function<void()> settled);
    SettleWatch(const SettleWatch&) = delete;
    SettleWatch& operator=(const SettleWatch&) = delete;

    // Made only shared: the waiting task holds the watch.
    static std::shared_ptr<SettleWatch> make(boost::asio::any_io_executor executor,
                                             std::shared_ptr<const Clock> clock,
                                             Clock::time_point::duration quiet,
                                             std::function<void()> settled);

    void busy();

private:
    static boost::asio::awaitable<void> wait_for_pause(std::shared_ptr<SettleWatch> self);

    const boost::asio::any_io_executor executor_;
    const std::shared_ptr<const Clock> clock_;
    const Clock::time_point::duration quiet_;
    const std::function<void()> settled_;
    // The latest busy(), as a count of the clock's ticks.
    std::atomic<Clock::time_point::rep> latest_{0};
    // Whether a task waits for the pause.
    std::atomic<bool> waiting_{false};
};

}  // namespace plugin::async
