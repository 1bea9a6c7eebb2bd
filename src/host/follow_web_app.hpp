#pragma once

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>

#include "host/action_registry.hpp"
#include "host/host_link.hpp"

namespace plugin::host {

// Follows whether a web app is live (WebAppPresence) for the rest of the run: ends each grace on
// the link's clock and, each time the keys turn live or away, has every visible key drawn again
// (redraw_every_key) in a task of its own on `executor`, so that their next draws show it.
// Returns only when cancelled while it waits for a change; `registry` outlives it.
boost::asio::awaitable<void> follow_web_app(HostLink link, const ActionRegistry& registry,
                                            boost::asio::any_io_executor executor);

}  // namespace plugin::host
