#pragma once

#include <string_view>

namespace plugin::files {

// Stops the process at once with `message` on standard error and a non-zero status. Used for
// the conditions that leave the plugin unusable (bad command line, broken installation).
[[noreturn]] void fatal(std::string_view message);

}  // namespace plugin::files
