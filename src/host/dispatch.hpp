#pragma once

#include <boost/asio/awaitable.hpp>

#include "host/action_registry.hpp"
#include "host/host_event.hpp"
#include "host/host_link.hpp"

namespace plugin::host {

// A keyUp less than this many milliseconds after the key's previous release (or long press)
// is a double press.
inline constexpr long double_press_window_ms = 500;
// Period of the long-press watch.
inline constexpr auto long_press_tick = std::chrono::milliseconds(100);

// Handles one host event: updates the HostLink's caches, then calls the matching operation of
// the action the event names, or of every action for plugin-wide events. A sendToPlugin that holds
// a plugin-wide message (is_plugin_message) goes to the "shared" action, whichever key's action it
// names. Runs as the event's own task; `registry` outlives it.
boost::asio::awaitable<void> handle_event(HostEvent event, HostLink link,
                                          const ActionRegistry& registry);

}  // namespace plugin::host
