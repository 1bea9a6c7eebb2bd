#pragma once

#include <boost/asio/awaitable.hpp>
#include <chrono>

namespace plugin::async {

// The time source of press detection, injectable so that tests need not sleep. Shared by every
// task; implementations are safe to call from any thread.
class Clock {
public:
    using time_point = std::chrono::steady_clock::time_point;

    virtual ~Clock() = default;
    virtual time_point now() const = 0;
    // Completes at `when` or at once when it has passed.
    virtual boost::asio::awaitable<void> sleep_until(time_point when) const = 0;
};

// The monotonic clock of the machine, waiting with Asio timers.
class SteadyClock final : public Clock {
public:
    time_point now() const override { return std::chrono::steady_clock::now(); }
    boost::asio::awaitable<void> sleep_until(time_point when) const override;
};

}  // namespace plugin::async
