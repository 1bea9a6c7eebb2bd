#include "shared/recent_ids.hpp"

#include <algorithm>

namespace plugin::shared {

RecentIds::RecentIds(std::size_t capacity) : capacity_(capacity) {}

void RecentIds::add(std::string id) {
    // A linear search: the capacity is small.
    if (auto it = std::find(ids_.begin(), ids_.end(), id); it != ids_.end()) ids_.erase(it);
    ids_.push_back(std::move(id));
    while (ids_.size() > capacity_) ids_.pop_front();
}

}  // namespace plugin::shared
