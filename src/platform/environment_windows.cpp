// Built on Windows only.
#include <cstdlib>

#include "platform/environment.hpp"
#include "platform/wide_text.hpp"

namespace plugin::platform {

std::optional<std::string> environment_value(const char* name) {
    const wchar_t* value = _wgetenv(widen(name).c_str());
    if (!value) return std::nullopt;
    return narrow(value);
}

}  // namespace plugin::platform
