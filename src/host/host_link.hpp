#pragma once

#include <boost/asio/awaitable.hpp>
#include <boost/json/object.hpp>
#include <boost/json/value.hpp>
#include <boost/json/value_to.hpp>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "async/clock.hpp"
#include "host/companion_queue.hpp"
#include "host/host_event.hpp"

namespace plugin::host {

// The largest global settings document the plugin writes, serialized. Real documents are a few
// kilobytes; this leaves room for many whole summaries while the host's echo stays far below the
// size of frame the plugin reads from the host.
inline constexpr std::size_t global_settings_limit = 4 * 1024 * 1024;

struct LinkState;

// Cheap-to-copy handle on the host connection, as the actions see it: queues host commands, reads
// the host-side caches and queues requests for the web app. Every copy refers to the same state;
// all operations may be called from any thread. Queuing never waits for the host. The event
// reader and the dispatcher reach the rest of the state through a DispatchLink.
//
// Lock order: the contexts lock (visible_contexts) is outermost; the caches' locks are taken
// inside it only for the moment of a read or write, and the command queue's inside them.
class HostLink {
public:
    HostLink(std::string plugin_uuid, std::shared_ptr<CommandQueue> commands,
             std::shared_ptr<CompanionQueue> companion, std::shared_ptr<const async::Clock> clock);

    const std::string& plugin_uuid() const;

    void set_title(std::string_view context, std::string_view title) const;
    // `image` is a PNG data URL; none shows the action's default image.
    void set_image(std::string_view context, const std::optional<std::string>& image) const;
    void set_state(std::string_view context, std::int32_t state) const;
    void show_ok(std::string_view context) const;
    void show_alert(std::string_view context) const;
    // Stores `settings` as the context's cached settings at once (the plugin is the last writer)
    // and queues setSettings, then getSettings for the same context; an unsent setSettings of the
    // context is replaced, so that at most one of each is unsent per key. Until the host has
    // answered the last of these getSettings, no settings from the host replace the written ones.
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
    // The text under `key` in the object member `member` of the global settings cache, read
    // under the lock with nothing else copied; none when either is absent or of another kind.
    std::optional<std::string> global_text(std::string_view member, std::string_view key) const;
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

    // The link to the web app as the settings pages show it: a web-app connection opened or
    // closed, an update from a web app arrived. The open pages that show it get the new state
    // (CompanionStatus: at most once a second a page); nothing waits for the host.
    boost::asio::awaitable<void> web_app_connected() const;
    boost::asio::awaitable<void> web_app_disconnected() const;
    boost::asio::awaitable<void> web_app_updated() const;
    // The companion server cannot listen on `port` (another program holds it) and tries again,
    // or (none) listens now; the pages' line says so.
    boost::asio::awaitable<void> web_app_port_taken(std::optional<std::uint16_t> port) const;

    // Waits until the host's global settings have been merged for the first time.
    boost::asio::awaitable<void> global_settings_loaded() const;

    // The count of changes made to the settings caches and the global settings cache so far.
    // What is read from the caches after this call holds at least those changes.
    std::uint64_t data_version() const;

private:
    friend class DispatchLink;
    void queue_command(std::string frame) const;
    void queue_command(std::string_view kind, std::string_view context, std::string frame) const;

    std::shared_ptr<LinkState> state_;
};

}  // namespace plugin::host
