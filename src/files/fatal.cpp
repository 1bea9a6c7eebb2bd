#include "files/fatal.hpp"

#include <unistd.h>

#include "files/write_line.hpp"
#include "platform/end_process.hpp"

namespace plugin::files {

void fatal(std::string_view message) {
    write_line(STDERR_FILENO, message);
    // Other worker threads may still be running tasks: skip static destructors.
    platform::end_process(1);
}

}  // namespace plugin::files
