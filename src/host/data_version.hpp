#pragma once

#include <atomic>
#include <cstdint>

namespace plugin::host {

// Counts the changes of the key settings and of the global settings, each counted after it is
// made, under the lock of what changed: data read after the count was read holds every change
// counted so far. Any thread.
class DataVersion {
public:
    // The changes counted so far.
    std::uint64_t now() const { return count_.load(); }
    // Counts a change; the caller holds the lock of what changed.
    void changed() { ++count_; }

private:
    std::atomic<std::uint64_t> count_{0};
};

}  // namespace plugin::host
