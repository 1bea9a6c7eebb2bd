#pragma once

#include <optional>
#include <string>

namespace plugin::platform {

// The value of the environment variable `name` as UTF-8 (on Windows read through the wide
// environment, so that a value outside the ANSI code page arrives whole); none when unset. Any
// thread, as long as nothing changes the environment meanwhile.
std::optional<std::string> environment_value(const char* name);

}  // namespace plugin::platform
