// Built on Windows only.
#include <io.h>

#include <algorithm>
#include <climits>

#include "platform/write_descriptor.hpp"

namespace plugin::platform {

std::ptrdiff_t write_descriptor(int fd, const char* data, std::size_t size) {
    // The C runtime's write takes an unsigned int count.
    const auto count = static_cast<unsigned>(std::min<std::size_t>(size, INT_MAX));
    return _write(fd, data, count);
}

}  // namespace plugin::platform
