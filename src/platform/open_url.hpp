#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace plugin::platform {

// Opens `url` with the program `opener` (UTF-8: a name on the PATH or a path; VORN_OPEN_COMMAND
// in the run's settings) or, when it is empty, the platform's opener: "/usr/bin/open" on macOS,
// "xdg-open" on other POSIX systems and the shell's URL handler on Windows. The program gets
// `url` as its only argument, is never started through a shell and is not waited for; its exit
// status and output are not read, and an ended child is reaped. Returns nothing once started,
// otherwise why it could not be. Any thread.
std::optional<std::string> open_url(std::string_view url, const std::string& opener);

}  // namespace plugin::platform
