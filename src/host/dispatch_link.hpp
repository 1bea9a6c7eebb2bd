#pragma once

#include <boost/asio/awaitable.hpp>
#include <boost/json/object.hpp>
#include <boost/json/value.hpp>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "async/async_rw_lock.hpp"
#include "async/clock.hpp"
#include "host/host_event.hpp"
#include "host/host_link.hpp"

namespace plugin::host {

// What the reader knows of one key's presses, in arrival order: the sequence of its last keyDown
// and last keyUp, and when it was last released or long-pressed (and whether that was a long
// press). A keyUp is judged against it when it arrives.
struct KeyPressRecord {
    std::uint64_t down = 0;
    std::uint64_t released = 0;
    std::optional<async::Clock::time_point> timestamp;
    bool long_press_fired = false;
};

// The host connection's side of a HostLink, for the event reader and the dispatcher (and tests
// that play the host): arrival stamps, the visible contexts, the caches the host's events fill,
// and the press records. Made from a HostLink, it shares that link's state; cheap to copy; any
// thread. The lock order is HostLink's.
class DispatchLink {
public:
    explicit DispatchLink(const HostLink& link);

    // Gives `event` the next sequence number and the clock's time. Decides a keyUp against the
    // key's press record: its double_press (less than double_press_window_ms after the key's
    // previous release or long press), whether it ends a long press, and the sequence of the
    // keyDown it ends; then records it. Called by the reader, in arrival order, so that these do
    // not depend on the order in which the events' tasks run.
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
    // For the reader, with a didReceiveGlobalSettings it has just decoded: moves the event's
    // document into the one document waiting to be merged, whose later members replace earlier
    // ones. True when an event task that has not yet taken that document will merge this one
    // with it, so the event needs no task of its own; false when the event's task is to take it.
    // However many echoes arrive while the event tasks wait, one document waits.
    bool fold_global_settings(HostEvent& event) const;
    // For the task of a didReceiveGlobalSettings: merges the event's own document (one the
    // reader did not fold) and then the waiting one, which it clears (merge_global_settings).
    // Merges keep the order in which their documents arrived.
    void merge_arrived_global_settings(const HostEvent& event) const;

    // The settings page of `context`, a key of `action` whose page shows the link to the web
    // app, appeared or disappeared (CompanionStatus).
    boost::asio::awaitable<void> link_page_appeared(std::string action, std::string context) const;
    void link_page_disappeared(std::string_view context) const;

    // Held while the long-press watch checks a key and while long_press runs; a keyUp's task
    // takes it briefly, so that its key_up comes after a long press that runs.
    boost::asio::awaitable<async::AsyncRwLock::Guard> lock_presses() const;
    // Whether a keyUp of `context` arrived after the keyDown of sequence `down`.
    bool released_since(const std::string& context, std::uint64_t down) const;
    // Decides a long press of `context` for its keyDown of sequence `down`, at the clock's time
    // now: false when a keyUp of the key arrived after that keyDown; otherwise records the long
    // press, so that the keyUp that ends it calls no key_up.
    bool fire_long_press(const std::string& context, std::uint64_t down) const;

private:
    std::shared_ptr<LinkState> state_;
};

}  // namespace plugin::host
