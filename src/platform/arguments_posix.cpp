#include "platform/arguments.hpp"

namespace plugin::platform {

std::vector<std::string> command_line_arguments(int argc, char** argv) {
    return std::vector<std::string>(argv, argv + argc);
}

}  // namespace plugin::platform
