#pragma once

#include <string_view>

namespace plugin::files {

// Writes `line` and a newline to the file descriptor `fd` with one write(2), so that lines of
// different threads never interleave. A failed write (a closed pipe, a closed descriptor) only
// loses the line. Lines for standard output and error also go to the log file, once one is
// set up (copy_lines_to). May be called from any thread.
void write_line(int fd, std::string_view line);

}  // namespace plugin::files
