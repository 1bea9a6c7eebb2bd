#pragma once

#include <boost/asio/awaitable.hpp>
#include <map>
#include <set>
#include <string>

#include "async/async_rw_lock.hpp"
#include "shared/recent_ids.hpp"

// The in-memory tables of the plugin state, shared by the companion server and the keys. Locks:
// docs/ARCHITECTURE.md, "Locks and their order".
namespace plugin::shared {

// A table behind its own first-in first-out asynchronous lock, taken exclusively. The lock is bound
// to no executor, so the tables may outlive any io_context. Usable from any thread.
template <class T>
class Guarded {
public:
    // The table, reachable while the lock is held; dropping it releases the lock.
    class Access {
    public:
        T& operator*() const { return *table_; }
        T* operator->() const { return table_; }

    private:
        friend class Guarded;
        Access(async::AsyncRwLock::Guard guard, T* table)
            : guard_(std::move(guard)), table_(table) {}
        async::AsyncRwLock::Guard guard_;
        T* table_;
    };

    // The table is made from `args`.
    template <class... Args>
    explicit Guarded(Args&&... args) : table_(std::forward<Args>(args)...) {}

    // Waits for the lock (waiters are served in arrival order) and grants access to the table.
    boost::asio::awaitable<Access> lock() {
        auto guard = co_await lock_.lock();
        co_return Access(std::move(guard), &table_);
    }

private:
    async::AsyncRwLock lock_;
    T table_;
};

// How many unpaired client ids are kept, and so published in "missing": with ids of at most
// 256 bytes, "missing" stays under 27 KB, about one key image, while a page that connects under
// ever new ids can no longer grow it (and every global-settings write and echo) without end.
// A person pairs a few browsers.
inline constexpr std::size_t max_unpaired_clients = 100;

// Ids of the items the player has equipped now; refilled by the web app's updates.
using EquippedItems = Guarded<std::set<std::string>>;
// Selection kind ("item", "loadout") -> context of the key that last asked for a pick of it.
using PendingSelections = Guarded<std::map<std::string, std::string, std::less<>>>;
// The client ids that connected without a pairing token during this process's life, the most
// recent max_unpaired_clients of them, oldest first.
using UnpairedClients = Guarded<RecentIds>;

// The three tables, plus the lock that orders every read-modify-write of the global settings
// member "tokens" (pairing confirm, reset and reset-all), so that none of them loses another's
// write. The process makes one at start and hands it to the companion server and to the actions
// that use it; it outlives both.
struct PluginState {
    EquippedItems equipped_items;
    PendingSelections pending_selections;
    UnpairedClients unpaired_clients{max_unpaired_clients};
    async::AsyncRwLock pairing_lock;  // taken exclusively only
};

// Whether `item_id` is in `table`; waits for its lock.
boost::asio::awaitable<bool> is_equipped(EquippedItems& table, std::string item_id);

}  // namespace plugin::shared
