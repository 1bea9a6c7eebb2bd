#include <cstdlib>

#include "platform/end_process.hpp"

namespace plugin::platform {

void end_process(int status) {
    std::_Exit(status);
}

}  // namespace plugin::platform
