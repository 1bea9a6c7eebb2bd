#pragma once

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/json/object.hpp>
#include <boost/json/value.hpp>
#include <boost/json/value_to.hpp>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "async/async_mutex.hpp"
#include "async/clock.hpp"
#include "host/companion_queue.hpp"
#include "host/host_event.hpp"

namespace plugin::host {

// When a key was last released or long-pressed, and whether that was a long press. `sequence`
// places the release (its event's arrival) or the long press (its decision) among the host's
// events: a record never replaces one with a higher sequence.
struct KeyPressRecord {
    async::Clock::time_point timestamp;
    bool long_press_fired = false;
    std::uint64_t sequence = 0;
};

// The largest global settings document the plugin writes, serialized. Real documents are a few
// kilobytes; this leaves room for many whole summaries while the host's echo stays far below the
// size of frame the plugin reads from the host.
inline constexpr std::size_t global_settings_limit = 4 * 1024 * 1024;

// Cheap-to-copy handle on the host connection: queues host commands, reads the host-side caches
// and queues requests for the web app. Every copy refers to the same state; all operations may
// be called from any thread. Queuing never waits for the host.
//
// Lock order: the contexts lock is outermost; the settings and global locks are taken inside it
// (never the other way round) and only for the moment of a read or write, and the command
// queue's lock inside them; the press lock is never held together with the contexts lock, and
// the releases lock (keyUp arrivals) only for a moment inside it.
class HostLink {
public:
    HostLink(boost::asio::any_io_executor ex, std::string plugin_uuid,
             std::shared_ptr<CommandQueue> commands, std::shared_ptr<CompanionQueue> companion,
             std::shared_ptr<const async::Clock> clock);

    const std::string& plugin_uuid() const;

    void set_title(std::string_view context, std::string_view title) const;
    // `image` is a PNG data URL; none shows the action's default image.
    void set_image(std::string_view context, const std::optional<std::string>& image) const;
    void set_state(std::string_view context, std::int32_t state) const;
    void show_ok(std::string_view context) const;
    void show_alert(std::string_view context) const;
    // Stores `settings` as the context's cached settings at once (the plugin is the last writer)
    // and queues setSettings, then getSettings for the same context. Until the host has answered
    // the last of these getSettings, no settings from the host replace the written ones.
    void set_settings(std::string_view context, const boost::json::value& settings) const;

    // The cached settings of `context`; none when it has no entry.
    std::optional<boost::json::value> settings_value(std::string_view context) const;
    // The cached settings read as T; none when absent or when they do not fit T.
    template <class T>
    std::optional<T> settings_of(std::string_view context) const {
        auto v = settings_value(context);
        if (!v) return std::nullopt;
        auto r = boost::json::try_value_to<T>(*v);
        if (!r) return std::nullopt;
        return std::move(*r);
    }

    // Merges `members` into the global settings cache and queues setGlobalSettings with the
    // whole cache (made when the writer takes it, queued once while unsent), then
    // getGlobalSettings. Waits until the host's stored document has been merged once, so that a
    // write never sends a partial document that would wipe stored members. A write that would
    // grow the document past global_settings_limit is refused with one line on standard error
    // and leaves the cache as it was.
    boost::asio::awaitable<void> set_global_settings(boost::json::object members) const;
    // A copy of the global settings cache.
    boost::json::object global_settings_object() const;
    // A copy of the member `key` of the global settings cache, the rest left uncopied; none
    // when absent.
    std::optional<boost::json::value> global_member(std::string_view key) const;
    // The member `key` read as T; none when absent or null (no data yet) and when it does not
    // fit T.
    template <class T>
    std::optional<T> global_member_as(std::string_view key) const {
        auto v = global_member(key);
        if (!v || v->is_null()) return std::nullopt;
        auto r = boost::json::try_value_to<T>(*v);
        if (!r) return std::nullopt;
        return std::move(*r);
    }
    // The global settings cache read as T; none when it does not fit T.
    template <class T>
    std::optional<T> global_settings() const {
        auto r = boost::json::try_value_to<T>(boost::json::value(global_settings_object()));
        if (!r) return std::nullopt;
        return std::move(*r);
    }

    // The contexts of `action` now on screen, in order of appearance. Takes the contexts lock:
    // never call it from will_appear or will_disappear.
    boost::asio::awaitable<std::vector<std::string>> visible_contexts(
        std::string_view action) const;

    // Appends a request text for the web app; never waits.
    void send_to_companion(std::string text) const;

    // Waits until the host's global settings have been merged for the first time.
    boost::asio::awaitable<void> global_settings_loaded() const;

    // --- Used by the host connection's reader and the event dispatcher only. ---
    // Gives `event` the next sequence number and the clock's time; notes the arrival of a keyDown
    // or keyUp, and gives a keyUp the sequence of the keyDown it ends. Called by the reader, in
    // arrival order.
    void stamp_arrival(HostEvent& event) const;
    // The next number of the sequence shared by arrivals and the plugin's own writes.
    std::uint64_t next_sequence() const;
    const async::Clock& clock() const;
    boost::asio::awaitable<async::AsyncMutex::Guard> lock_contexts() const;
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
    boost::asio::awaitable<async::AsyncMutex::Guard> lock_presses() const;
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
    struct State;
    void queue_command(std::string frame) const;
    void queue_command(std::string_view kind, std::string_view context, std::string frame) const;

    std::shared_ptr<State> state_;
};

}  // namespace plugin::host
