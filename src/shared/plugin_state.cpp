#include "shared/plugin_state.hpp"

namespace plugin::shared {

PluginState& plugin_state() {
    // Never destroyed: worker threads may still use it while the process exits.
    static PluginState* state = new PluginState();
    return *state;
}

EquippedItems& equipped_items() {
    return plugin_state().equipped_items;
}
PendingSelections& pending_selections() {
    return plugin_state().pending_selections;
}
UnpairedClients& unpaired_clients() {
    return plugin_state().unpaired_clients;
}

boost::asio::awaitable<bool> is_equipped(EquippedItems& table, std::string item_id) {
    auto items = co_await table.lock();
    co_return items->contains(item_id);
}

boost::asio::awaitable<bool> is_equipped(std::string item_id) {
    return is_equipped(equipped_items(), std::move(item_id));
}

}  // namespace plugin::shared
