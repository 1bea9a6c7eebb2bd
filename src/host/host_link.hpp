#pragma once

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/json/object.hpp>
#include <boost/json/value.hpp>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "async/clock.hpp"
#include "host/command_queue.hpp"
#include "host/devices.hpp"
#include "host/dial_texts.hpp"
#include "host/dials.hpp"
#include "host/global_settings.hpp"
#include "host/key_presses.hpp"
#include "host/key_settings.hpp"
#include "host/visible_keys.hpp"
#include "host/web_app_presence.hpp"

namespace plugin::host {

// Cheap-to-copy handle on the host connection, as the keys and the companion server see it: the
// host commands, and the services they read (the key settings, the global settings, the visible
// keys, the dials). Every copy refers to the same services, which live as long as any copy; all
// operations may be called from any thread. Queuing never waits for the host. The event reader
// and the dispatcher change the services through a DispatchLink. Locks: docs/ARCHITECTURE.md,
// "Locks and their order".
class HostLink {
public:
    // Reads the texts of the dials in the host's language; called once, when a dial first needs
    // them (a run without dials reads none).
    using DialTextsSource = std::function<DialTexts()>;

    // Commands go to `commands`; presses and the dials' feedback are timed on `clock`, whose
    // waits for the dials run on `executor`; the dials' texts come from `dial_texts`.
    HostLink(std::string plugin_uuid, std::shared_ptr<CommandQueue> commands,
             std::shared_ptr<const async::Clock> clock, boost::asio::any_io_executor executor,
             DialTextsSource dial_texts);

    const std::string& plugin_uuid() const;

    void set_title(std::string_view context, std::string_view title) const;
    // `image` is a PNG data URL; none shows the action's default image.
    void set_image(std::string_view context, const std::optional<std::string>& image) const;
    void set_state(std::string_view context, std::int32_t state) const;
    // Nothing for a dial: the host has no OK mark on its strip.
    void show_ok(std::string_view context) const;
    void show_alert(std::string_view context) const;
    // The values of the items of a dial's strip (layout item key: value); only those that differ
    // from what the dial got go out, at most one setFeedback a dial each feedback_interval
    // (Dials::show).
    void set_feedback(std::string_view context, const boost::json::object& items) const;
    // What a dial's turn, push and touches do now, when it changed (Dials::describe).
    void set_trigger_description(std::string_view context, const TriggerDescription& trigger) const;
    // Stores `settings` as the context's cached settings at once (the plugin is the last writer)
    // and queues setSettings, then getSettings for the same context; an unsent setSettings of the
    // context is replaced, so that at most one of each is unsent per key. Until the host has
    // answered the last of these getSettings, no settings from the host replace the written ones.
    void set_settings(std::string_view context, const boost::json::value& settings) const;
    // Merges `members` into the global settings and queues setGlobalSettings with the whole
    // document (made when the writer takes it, queued once while unsent), then
    // getGlobalSettings. Waits until the host's stored document has been merged once, so that a
    // write never sends a partial document that would wipe stored members. A write that would
    // grow the document past global_settings_limit is refused with one line on standard error
    // and leaves the document as it was.
    boost::asio::awaitable<void> set_global_settings(boost::json::object members) const;
    // Queues switchToProfile: `device` shows the plugin's bundled profile `profile`.
    void switch_to_profile(std::string_view device, std::string_view profile) const;
    // Queues a message for the settings page of `context`, a key of `action`, after the commands
    // queued before it (it never takes the place of the link's state, CompanionStatus's).
    void send_to_property_inspector(std::string_view action, std::string_view context,
                                    const boost::json::value& payload) const;

    // The settings of each key, the global settings, the keys on screen and their devices, the
    // dials among them, and the dials' texts.
    const KeySettings& settings() const;
    const GlobalSettings& global() const;
    const VisibleKeys& keys() const;
    const Devices& devices() const;
    const Dials& dials() const;
    // Read from the source on the first call; the callers of the first wait for it.
    const DialTexts& dial_texts() const;

    // The count of changes made to the key settings, the global settings and whether a web
    // app is live so far (and of the host's wakes, after which every key is drawn anew). What is
    // read from them after this call holds at least those changes.
    std::uint64_t data_version() const;

    // Whether a web-app connection is open now: a request sent now has someone to receive it.
    bool web_app_open() const;
    // Whether the keys show the web app as live (WebAppPresence: it stays live for web_app_grace
    // after the last connection closed).
    bool web_app_live() const;
    // For the companion server: a web-app connection opened, or closed.
    void web_app_opened() const;
    void web_app_closed() const;

protected:
    // The services as the reader and the dispatcher change them (DispatchLink).
    KeySettings& settings_service() const;
    GlobalSettings& global_service() const;
    VisibleKeys& keys_service() const;
    KeyPresses& presses_service() const;
    Dials& dials_service() const;
    WebAppPresence& presence_service() const;
    DataVersion& version_service() const;
    Devices& devices_service() const;
    const async::Clock& link_clock() const;

private:
    struct Services;
    std::shared_ptr<Services> services_;
};

}  // namespace plugin::host
