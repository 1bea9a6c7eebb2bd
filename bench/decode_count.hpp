#pragma once
// The PNG decode count of the flood benchmark: each decode adds one and writes the total to the
// file that VORN_BENCH_DECODES names (8 bytes, native order), where the benchmark reads it while
// the plugin runs. Not part of the plugin.
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>

namespace plugin::bench {

inline void count_decode() {
    static const int out = [] {
        const char* path = std::getenv("VORN_BENCH_DECODES");
        return path ? ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644) : -1;
    }();
    static std::atomic<std::uint64_t> decodes{0};
    const std::uint64_t count = ++decodes;
    if (out >= 0) {
        [[maybe_unused]] const auto written = ::pwrite(out, &count, sizeof count, 0);
    }
}

}  // namespace plugin::bench
