#pragma once

#include <string>

namespace plugin::files {

// The whole content of the plugin file at `path` (relative to the working directory, the plugin
// folder) as binary bytes. A file that cannot be opened, measured or read is a broken
// installation: the process stops with "no file found", "unable to read metadata" or
// "buffer overflow" and the system's description. Any thread.
std::string read_file(const std::string& path);

}  // namespace plugin::files
