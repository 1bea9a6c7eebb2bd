#pragma once

#include <boost/asio/awaitable.hpp>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

#include "async/async_latch.hpp"
#include "async/async_rw_lock.hpp"
#include "async/clock.hpp"
#include "host/host_event.hpp"

namespace plugin::host {

// A keyUp less than this many milliseconds after the key's previous release (or long press)
// is a double press.
inline constexpr long double_press_window_ms = 500;

// What the reader knows of each key's presses, in arrival order, and the press lock that puts a
// long press before the release that follows it. Any thread (docs/ARCHITECTURE.md, "Locks and
// their order").
class KeyPresses {
public:
    // Decides a press or release of a key or a dial (press_edge) that has just arrived, its
    // sequence and time stamped: a release's double_press (less than double_press_window_ms after
    // the key's previous release or long press), whether it ends a long press, the sequence of the
    // press it ends, and the latch of the release it is handled after; then records it. Called by
    // the reader, in arrival order, so that these do not depend on the order in which the events'
    // tasks run.
    void record(HostEvent& event);

    // Held while the long-press watch checks a key and while long_press runs; a keyUp's task
    // takes it briefly, so that its key_up comes after a long press that runs.
    boost::asio::awaitable<async::AsyncRwLock::Guard> lock();
    // Whether a keyUp of `context` arrived after the keyDown of sequence `down`.
    bool released_since(const std::string& context, std::uint64_t down) const;
    // Decides a long press of `context` for its keyDown of sequence `down`, at `now`: false when
    // a keyUp of the key arrived after that keyDown; otherwise records the long press, so that
    // the keyUp that ends it calls no key_up.
    bool fire_long_press(const std::string& context, std::uint64_t down,
                         async::Clock::time_point now);

private:
    // One key's presses: the sequence of its last keyDown and last keyUp, and when it was last
    // released or long-pressed (and whether that was a long press).
    struct Record {
        std::uint64_t down = 0;
        std::uint64_t released = 0;
        std::optional<async::Clock::time_point> timestamp;
        bool long_press_fired = false;
        // Opened once the last keyUp has been handled.
        std::shared_ptr<async::AsyncLatch> last_release;
    };

    async::AsyncRwLock lock_;  // taken exclusively only
    mutable std::mutex mutex_;
    std::unordered_map<std::string, Record> records_;  // mutex_
};

}  // namespace plugin::host
