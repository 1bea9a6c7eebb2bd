/*
 * Repeats a write that a signal interrupted before any byte went out, so nothing is written twice.
 */
#include <unistd.h>

#include <cerrno>

#include "platform/write_descriptor.hpp"

namespace plugin::platform {

std::ptrdiff_t write_descriptor(int fd, const char* data, std::size_t size) {
    for (;;) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        return n;
    }
}

}  // namespace plugin::platform
