#include "files/fatal.hpp"

#include <unistd.h>

#include <cstdlib>

#include "files/write_line.hpp"

namespace plugin::files {

void fatal(std::string_view message) {
    write_line(STDERR_FILENO, message);
    // Other worker threads may still be running tasks: skip static destructors.
    std::_Exit(1);
}

}  // namespace plugin::files
