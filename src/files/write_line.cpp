/*
 * Sends a line to a descriptor as one newline-terminated buffer, first copying console lines to
 * the log.
 */
#include "files/write_line.hpp"

#include <unistd.h>

#include <string>

#include "files/log_file.hpp"
#include "platform/write_descriptor.hpp"

namespace plugin::files {

void write_line(int fd, std::string_view line) {
    if (fd == STDOUT_FILENO || fd == STDERR_FILENO) copy_to_log(line);
    std::string whole;
    whole.reserve(line.size() + 1);
    whole.append(line);
    whole.push_back('\n');
    std::string_view rest = whole;
    // A write may take part of the buffer: after 3 of 10 bytes, the loop goes on with the other 7.
    while (!rest.empty()) {
        const std::ptrdiff_t n = platform::write_descriptor(fd, rest.data(), rest.size());
        if (n <= 0) return;
        rest.remove_prefix(static_cast<std::size_t>(n));
    }
}

}  // namespace plugin::files
