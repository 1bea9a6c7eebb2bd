/*
 * Keeps the time of the latest failure under each URL's hash. Expired entries are not swept by a
 * timer: a query drops the one it meets, and `record` clears the rest only when the table is full.
 */
#include "net/recent_failures.hpp"

#include <algorithm>
#include <functional>

namespace plugin::net {

// At least 1, because a capacity of 0 would send `record` to erase the minimum of an empty map.
RecentFailures::RecentFailures(const async::Clock& clock, std::chrono::steady_clock::duration hold,
                               std::size_t capacity)
    : clock_(clock), hold_(hold), capacity_(std::max<std::size_t>(capacity, 1)) {}

bool RecentFailures::failed_lately(std::string_view url) {
    const auto now = clock_.now();
    std::lock_guard lock(mutex_);
    const auto it = failed_.find(std::hash<std::string_view>{}(url));
    if (it == failed_.end()) return false;
    // With a hold of 30 s, a failure 29 s old still counts and one exactly 30 s old is erased.
    if (now - it->second < hold_) return true;
    failed_.erase(it);
    return false;
}

void RecentFailures::record(std::string_view url) {
    const auto now = clock_.now();
    std::lock_guard lock(mutex_);
    if (failed_.size() >= capacity_) {
        std::erase_if(failed_, [&](const auto& entry) { return now - entry.second >= hold_; });
    }
    // Still full means that no held failure has expired, so the oldest makes room.
    if (failed_.size() >= capacity_) {
        failed_.erase(
            std::min_element(failed_.begin(), failed_.end(),
                             [](const auto& a, const auto& b) { return a.second < b.second; }));
    }
    failed_.insert_or_assign(std::hash<std::string_view>{}(url), now);
}

std::size_t RecentFailures::size() const {
    std::lock_guard lock(mutex_);
    return failed_.size();
}

}  // namespace plugin::net
