/*
 * Looks an item up under the table's lock, which is released when the coroutine ends.
 */
#include "shared/plugin_state.hpp"

namespace plugin::shared {

boost::asio::awaitable<bool> is_equipped(EquippedItems& table, std::string item_id) {
    auto items = co_await table.lock();
    co_return items->contains(item_id);
}

}  // namespace plugin::shared
