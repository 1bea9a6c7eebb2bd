/*
 * Lists on-screen contexts by action; add and remove take the caller's guard as the sign that the
 * lock is held and do not lock, while contexts locks and returns a copy that stays valid after the
 * lock is released.
 */
#include "host/visible_keys.hpp"

#include <algorithm>

namespace plugin::host {

boost::asio::awaitable<VisibleKeys::Guard> VisibleKeys::lock() {
    co_return co_await lock_.lock();
}

void VisibleKeys::add(const Guard&, const std::string& action, const std::string& context) {
    visible_[action].push_back(context);
}

void VisibleKeys::remove(const Guard&, const std::string& action, const std::string& context) {
    auto it = visible_.find(action);
    if (it == visible_.end()) return;
    // Erases every entry equal to `context`; an emptied list stays in the map.
    std::erase(it->second, context);
}

boost::asio::awaitable<std::vector<std::string>> VisibleKeys::contexts(
    std::string_view action) const {
    auto guard = co_await lock_.lock();
    auto it = visible_.find(action);
    if (it == visible_.end()) co_return std::vector<std::string>{};
    co_return it->second;
}

}  // namespace plugin::host
