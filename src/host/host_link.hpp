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

#include "host/companion_queue.hpp"
#include "util/async_mutex.hpp"
#include "util/clock.hpp"

namespace plugin::host {

// When a key was last released or long-pressed, and whether that was a long press.
struct KeyPressRecord {
    util::Clock::time_point timestamp;
    bool long_press_fired = false;
};

// Cheap-to-copy handle on the host connection: queues host commands, reads the host-side caches
// and queues requests for the web app. Every copy refers to the same state; all operations may
// be called from any thread. Queuing never waits for the host.
//
// Lock order: the contexts lock is outermost; the settings and global locks are taken inside it
// (never the other way round) and only for the moment of a read or write; the press lock is
// never held together with the contexts lock.
class HostLink {
public:
    HostLink(boost::asio::any_io_executor ex, std::string plugin_uuid,
             std::shared_ptr<CommandQueue> commands, std::shared_ptr<CompanionQueue> companion,
             std::shared_ptr<const util::Clock> clock);

    const std::string& plugin_uuid() const;

    void set_title(std::string_view context, std::string_view title) const;
    // `image` is a PNG data URL; none shows the action's default image.
    void set_image(std::string_view context, const std::optional<std::string>& image) const;
    void set_state(std::string_view context, std::int32_t state) const;
    void show_ok(std::string_view context) const;
    void show_alert(std::string_view context) const;
    // Queues setSettings, then getSettings for the same context.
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
    // whole cache, then getGlobalSettings. Waits until the host's stored document has been merged
    // once, so that a write never sends a partial document that would wipe stored members.
    boost::asio::awaitable<void> set_global_settings(boost::json::object members) const;
    // A copy of the global settings cache.
    boost::json::object global_settings_object() const;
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

    // --- Used by the event dispatcher only. ---
    const util::Clock& clock() const;
    boost::asio::awaitable<util::AsyncMutex::Guard> lock_contexts() const;
    // Caller holds the contexts lock.
    void add_visible(const std::string& action, const std::string& context) const;
    void remove_visible(const std::string& action, const std::string& context) const;
    void store_settings(const std::string& context, boost::json::value settings) const;
    // Merges the host's document into the cache (nothing queued) and opens the loaded latch.
    void merge_global_settings(const boost::json::object& settings) const;
    boost::asio::awaitable<util::AsyncMutex::Guard> lock_presses() const;
    // Caller holds the press lock.
    std::optional<KeyPressRecord> press_record(const std::string& context) const;
    void store_press_record(const std::string& context, KeyPressRecord record) const;

private:
    struct State;
    void queue_command(std::string frame) const;

    std::shared_ptr<State> state_;
};

}  // namespace plugin::host
