/*
 * Judges each release against its key's earlier press, release and long press, and writes the
 * verdict into the event for the task that handles it. The long-press check reads and updates the
 * same per-key records.
 */
#include "host/key_presses.hpp"

#include <chrono>

namespace plugin::host {

void KeyPresses::record(HostEvent& event) {
    std::lock_guard lock(mutex_);
    Record& record = records_[event.context];
    if (press_edge(event) == PressEdge::press) {
        record.down = event.sequence;
        return;
    }
    // Compared before `released` is overwritten below: press 7 after release 5 gives 7, a further
    // release without a new press gives 0.
    event.down_sequence = record.down > record.released ? record.down : 0;
    if (record.timestamp) {
        const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
            event.arrived - *record.timestamp);
        event.double_press = elapsed.count() < double_press_window_ms;
    }
    event.ends_long_press = record.long_press_fired;
    record.released = event.sequence;
    record.timestamp = event.arrived;
    record.long_press_fired = false;
    // Each release takes the latch of the one before it, null for the first, and leaves its own
    // for the next.
    event.previous_release = std::move(record.last_release);
    event.release_handled = std::make_shared<async::AsyncLatch>();
    record.last_release = event.release_handled;
}

boost::asio::awaitable<async::AsyncRwLock::Guard> KeyPresses::lock() {
    co_return co_await lock_.lock();
}

bool KeyPresses::released_since(const std::string& context, std::uint64_t down) const {
    std::lock_guard lock(mutex_);
    auto it = records_.find(context);
    return it != records_.end() && it->second.released > down;
}

bool KeyPresses::fire_long_press(const std::string& context, std::uint64_t down,
                                 async::Clock::time_point now) {
    std::lock_guard lock(mutex_);
    Record& record = records_[context];
    // Checked and recorded under one lock, so no release can be recorded in between.
    if (record.released > down) return false;
    record.timestamp = now;
    record.long_press_fired = true;
    return true;
}

}  // namespace plugin::host
