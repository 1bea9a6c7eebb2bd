#pragma once

#include <cstddef>

namespace plugin::platform {

// Writes up to `size` bytes of `data` to the file descriptor `fd` with one write call, again when
// a signal interrupts it: how many were written, or -1 on failure (a closed pipe or descriptor).
// Any thread.
std::ptrdiff_t write_descriptor(int fd, const char* data, std::size_t size);

}  // namespace plugin::platform
