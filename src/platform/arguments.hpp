#pragma once

#include <string>
#include <vector>

namespace plugin::platform {

// The process's command line, program name first, each argument as UTF-8 whatever the system's
// code page: on Windows read from the wide command line (`argv` is in the ANSI code page there,
// which cannot hold every name), elsewhere `argv` as given. Called once, from main.
std::vector<std::string> command_line_arguments(int argc, char** argv);

}  // namespace plugin::platform
