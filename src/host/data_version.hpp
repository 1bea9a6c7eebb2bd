#pragma once

#include <atomic>
#include <cstdint>

namespace plugin::host {

// Counts the changes of the key settings, of the global settings and of whether a web app is
// live (WebAppPresence), each counted after it is made, under the lock of what changed: data read
// after the count was read holds every change counted so far. A wake of the host from sleep
// counts too, so that every key is drawn anew. Any thread.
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
