#pragma once

#include <boost/asio/awaitable.hpp>
#include <cstdint>
#include <mutex>
#include <optional>

#include "async/clock.hpp"

namespace plugin::async {

// Which task sends what waits until a time: one numbered task at a time, sleeping until the
// first of the waiting items is due. A newer task, started for an earlier time, makes the one
// sleeping end when it wakes. Not locked itself: its owner keeps it under the mutex that guards
// what it sends.
class TimedSender {
public:
    // After the owner queued what is due, with `next` the time the first of the rest is due:
    // when no task wakes by then, the number of the task to start for it.
    std::optional<std::uint64_t> wake_at(std::optional<Clock::time_point> next) {
        if (!next || (wake_ && *wake_ <= *next)) return std::nullopt;
        wake_ = *next;
        return ++number_;
    }

    // Sender task `number`: sleeps until its time, then, under `mutex`, calls `due`, which queues
    // what is due and returns what wake_at gave (the number this task goes on as, or none: the
    // task ends). It ends when a newer task has taken its place. The caller keeps `mutex`,
    // `clock` and this alive until it completes.
    template <class Due>
    boost::asio::awaitable<void> run(std::mutex& mutex, const Clock& clock, std::uint64_t number,
                                     Due due) {
        for (;;) {
            Clock::time_point when;
            {
                std::lock_guard lock(mutex);
                if (number_ != number) co_return;
                when = *wake_;
            }
            co_await clock.sleep_until(when);
            std::lock_guard lock(mutex);
            // A task started since for an earlier time does the sending now.
            if (number_ != number) co_return;
            wake_.reset();
            const std::optional<std::uint64_t> next = due();
            if (!next) co_return;
            number = *next;
        }
    }

private:
    std::uint64_t number_ = 0;               // the number of the task that counts
    std::optional<Clock::time_point> wake_;  // when that task wakes, while it sleeps
};

}  // namespace plugin::async
