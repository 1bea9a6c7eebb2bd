#pragma once

#include <boost/asio/awaitable.hpp>
#include <boost/json/object.hpp>
#include <boost/json/value.hpp>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "async/async_rw_lock.hpp"
#include "async/clock.hpp"
#include "host/host_event.hpp"
#include "host/host_link.hpp"

namespace plugin::host {

// When a key was last released or long-pressed, and whether that was a long press. `sequence`
// places the release (its event's arrival) or the long press (its decision) among the host's
// events: a record never replaces one with a higher sequence.
struct KeyPressRecord {
    async::Clock::time_point timestamp;
    bool long_press_fired = false;
    std::uint64_t sequence = 0;
};

// The host connection's side of a HostLink, for the event reader and the dispatcher (and tests
// that play the host): arrival stamps, the visible contexts, the caches the host's events fill,
// the redraw turn after global-settings echoes and the press records. Made from a HostLink, it
// shares that link's state; cheap to copy; any thread. The lock order is HostLink's.
class DispatchLink {
public:
    explicit DispatchLink(const HostLink& link);

    // Gives `event` the next sequence number and the clock's time; notes the arrival of a keyDown
    // or keyUp, and gives a keyUp the sequence of the keyDown it ends. Called by the reader, in
    // arrival order.
    void stamp_arrival(HostEvent& event) const;
    const async::Clock& clock() const;

    boost::asio::awaitable<async::AsyncRwLock::Guard> lock_contexts() const;
    // Caller holds the contexts lock.
    void add_visible(const std::string& action, const std::string& context) const;
    void remove_visible(const std::string& action, const std::string& context) const;

    // The settings of a willAppear or didReceiveSettings: cached unless the cache holds newer
    // ones (a later arrival, or a write of ours whose answer is still due). A didReceiveSettings
    // counts as the answer to one of our getSettings; the last answer lands.
    void take_settings(const HostEvent& event) const;
    // Caches `settings` as if the host had sent them now.
    void store_settings(const std::string& context, boost::json::value settings) const;
    // Merges the host's document into the cache (nothing queued) and opens the loaded latch.
    // Members the plugin has written keep the plugin's value: the plugin is the only writer of
    // the document, so an echo can only be as new as the cache or older.
    void merge_global_settings(const boost::json::object& settings) const;

    // Redraws after global-settings echoes: one broadcast at a time. begin_redraw() is true when
    // the caller is to broadcast; false when a broadcast is running, which then runs once more
    // (every action reads the cache, so one more round shows every echo merged meanwhile).
    // After each round the broadcaster asks redraw_again(): true while echoes came meanwhile.
    // end_redraw() gives the turn up without a further round (a round that failed).
    bool begin_redraw() const;
    bool redraw_again() const;
    void end_redraw() const;

    boost::asio::awaitable<async::AsyncRwLock::Guard> lock_presses() const;
    // Caller holds the press lock.
    std::optional<KeyPressRecord> press_record(const std::string& context) const;
    // Stores `record` unless the context's record has a higher sequence; false when it did not.
    bool store_press_record(const std::string& context, KeyPressRecord record) const;
    // Whether a keyUp of `context` arrived after the event of sequence `since`.
    bool released_since(const std::string& context, std::uint64_t since) const;
    // The sequence of a long press of `context` decided now for the keyDown of sequence `since`;
    // none when a keyUp of the context arrived after that keyDown.
    std::optional<std::uint64_t> long_press_sequence(const std::string& context,
                                                     std::uint64_t since) const;

private:
    std::shared_ptr<LinkState> state_;
};

}  // namespace plugin::host
