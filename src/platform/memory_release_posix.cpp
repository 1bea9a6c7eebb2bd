#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <optional>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "platform/memory_release.hpp"

namespace plugin::platform {

#if defined(__GLIBC__)

namespace {

// The process's resident memory in bytes, from /proc/self/statm; none if it cannot be read.
std::optional<std::size_t> resident_bytes() {
    const int fd = ::open("/proc/self/statm", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    char text[128];
    const ssize_t n = ::read(fd, text, sizeof text - 1);
    ::close(fd);
    if (n <= 0) return std::nullopt;
    text[n] = '\0';
    unsigned long size = 0, resident = 0;
    if (std::sscanf(text, "%lu %lu", &size, &resident) != 2) return std::nullopt;
    return static_cast<std::size_t>(resident) * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
}

// Resident memory just after the last release.
std::atomic<std::size_t> released_at{0};

}  // namespace

void release_freed_memory(std::size_t growth) {
    const auto before = resident_bytes();
    if (!before || *before <= released_at.load() + growth) return;
    malloc_trim(0);
    released_at.store(resident_bytes().value_or(*before));
}

#else

// macOS' allocator gives back the pages of large freed blocks by itself; its small-block zones
// were not measured here.
void release_freed_memory(std::size_t) {}

#endif

}  // namespace plugin::platform
