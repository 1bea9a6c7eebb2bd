#include "util/fatal.hpp"

#include <cstdio>
#include <cstdlib>
#include <iostream>

namespace plugin::util {

void fatal(std::string_view message) {
    std::cerr << message << '\n' << std::flush;
    std::fflush(stdout);
    // Other worker threads may still be running tasks: skip static destructors.
    std::_Exit(1);
}

}  // namespace plugin::util
