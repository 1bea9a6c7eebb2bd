#pragma once

#include <boost/asio/awaitable.hpp>
#include <memory>
#include <string>

#include "host/host_link.hpp"
#include "host/web_app_link.hpp"
#include "server/client_registry.hpp"
#include "shared/plugin_state.hpp"
#include "vorn/messages.hpp"

namespace plugin::server {

// What the message handlers of one connection work with. `state` outlives the connection.
struct ConnectionContext {
    std::string client_id;
    ClientRegistry::ConnectionId connection = 0;
    host::HostLink link;
    host::WebAppLink web_app;
    std::shared_ptr<ClientRegistry> registry;
    shared::PluginState* state = nullptr;
};

// Handles one decoded message of the connection, with all its waits, by its kind.
boost::asio::awaitable<void> handle_message(vorn::FromVornMessage message, ConnectionContext ctx);

// vorn:update: refills EquippedItems from "equippedItems" when it is an array of texts (else
// leaves it alone), then stores every member of "data" in the global settings as it came, except
// "tokens" and "missing": those belong to pairing and an update never writes them. The settings
// pages then show the update's time (`web_app`).
boost::asio::awaitable<void> handle_update(vorn::UpdateMessage message, host::HostLink link,
                                           host::WebAppLink web_app, shared::PluginState& state);

// vorn:item-update: under the EquippedItems lock, reads the key's settings, sets their
// "element", adds their item to EquippedItems or removes it, and writes the settings back with
// no wait between the read and the write. Ignored when the key has no stored settings with an
// "item" (or settings that are not a pull-item record).
boost::asio::awaitable<void> handle_item_update(vorn::ItemUpdate message, host::HostLink link,
                                                shared::PluginState& state);

// vorn:selection: writes the picked record into the settings of the key waiting for a pick of
// that kind; ignored when no key waits.
boost::asio::awaitable<void> handle_selection(vorn::SelectionMessageData message,
                                              host::HostLink link, shared::PluginState& state);

}  // namespace plugin::server
