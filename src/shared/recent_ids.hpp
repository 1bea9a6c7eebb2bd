#pragma once

#include <cstddef>
#include <deque>
#include <string>
#include <string_view>

namespace plugin::shared {

// Distinct texts in the order they were last added, at most `capacity` of them: adding one more
// drops the oldest. Not thread-safe: its users hold the lock of the table it is.
class RecentIds {
public:
    explicit RecentIds(std::size_t capacity);

    // Adds `id` as the newest; an id already present moves there. Past the capacity the oldest
    // is dropped.
    void add(std::string id);
    // Oldest first.
    const std::deque<std::string>& ids() const { return ids_; }

private:
    std::size_t capacity_;
    std::deque<std::string> ids_;
};

}  // namespace plugin::shared
