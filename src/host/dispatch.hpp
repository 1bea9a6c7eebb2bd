#pragma once

#include <boost/asio/awaitable.hpp>

#include "host/action_registry.hpp"
#include "host/host_event.hpp"
#include "host/host_link.hpp"
#include "host/web_app_link.hpp"

namespace plugin::host {

// Period of the long-press watch.
inline constexpr auto long_press_tick = std::chrono::milliseconds(100);

// Handles one host event: updates the HostLink's services, then calls the matching operation of
// the action the event names, or of every action for plugin-wide events. A sendToPlugin that holds
// a plugin-wide message (is_plugin_message) goes to the "shared" action, whichever key's action it
// names. The settings page of a key that uses the web app is told to `web_app` while it is open.
// Runs as the event's own task; `registry` outlives it.
// Has every action draw each of its visible keys again (KeyAction::redraw_keys), one action
// after another: after the host's wake from sleep, and when the web app comes or goes.
boost::asio::awaitable<void> redraw_every_key(const ActionRegistry& registry, HostLink link);

boost::asio::awaitable<void> handle_event(HostEvent event, HostLink link, WebAppLink web_app,
                                          const ActionRegistry& registry);

}  // namespace plugin::host
