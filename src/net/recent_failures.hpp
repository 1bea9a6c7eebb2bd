#pragma once

#include <chrono>
#include <cstddef>
#include <mutex>
#include <string_view>
#include <unordered_map>

#include "async/clock.hpp"

namespace plugin::net {

// Icon URLs whose download failed lately (no answer in time, no connection, a status other
// than success). `fetch_image` does not try such a URL again until `hold` has passed, so that
// keys redrawn while an icon host is down do not each wait out a download deadline again.
// Bounded: it keeps at most `capacity` URLs (as 64-bit hashes, whatever their length), and a
// full table drops the failure seen first. Any thread; `clock` must outlive it.
class RecentFailures {
public:
    explicit RecentFailures(const async::Clock& clock,
                            std::chrono::steady_clock::duration hold = std::chrono::seconds(30),
                            std::size_t capacity = 256);

    // Whether `url` failed less than `hold` ago.
    bool failed_lately(std::string_view url);
    // Records that `url` failed now.
    void record(std::string_view url);
    // How many URLs it holds.
    std::size_t size() const;

private:
    const async::Clock& clock_;
    const std::chrono::steady_clock::duration hold_;
    const std::size_t capacity_;
    mutable std::mutex mutex_;
    std::unordered_map<std::size_t, async::Clock::time_point> failed_;  // URL hash → when it failed
};

}  // namespace plugin::net
