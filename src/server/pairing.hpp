#pragma once

#include <boost/asio/awaitable.hpp>
#include <optional>
#include <string>

#include "host/host_link.hpp"
#include "shared/plugin_state.hpp"

namespace plugin::server {

struct ConnectionContext;

// The pairing token stored under `client_id` in the global settings' "tokens", if any.
std::optional<std::string> stored_token(const host::HostLink& link, const std::string& client_id);

// A client connected without a token: adds it to UnpairedClients (as the newest) and publishes
// every id of that table, oldest first, as the global settings' "missing".
boost::asio::awaitable<void> publish_unpaired(std::string client_id, host::HostLink link,
                                              shared::PluginState& state);

// authorization:confirm: stores `token` under the connection's client id in "tokens" (under the
// pairing lock, so that concurrent confirms keep each other's entries), clears "missing", and
// makes every later request to this connection carry the token.
boost::asio::awaitable<void> confirm_pairing(ConnectionContext ctx, std::string token);

// authorization:reset: drops every pairing ("tokens" = {}) and publishes only this client as
// "missing". Connected clients keep their tokens in memory until they reconnect.
boost::asio::awaitable<void> reset_pairing(std::string client_id, host::HostLink link,
                                           shared::PluginState& state);

}  // namespace plugin::server
