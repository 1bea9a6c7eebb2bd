#include <cstdlib>

#include "platform/environment.hpp"

namespace plugin::platform {

std::optional<std::string> environment_value(const char* name) {
    const char* value = std::getenv(name);
    if (!value) return std::nullopt;
    return std::string(value);
}

}  // namespace plugin::platform
