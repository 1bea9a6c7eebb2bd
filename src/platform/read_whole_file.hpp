#pragma once

#include <string>

namespace plugin::platform {

// A whole file read in one go, or the step that failed with the system's error number (errno).
struct WholeFile {
    enum class Failure {
        none,
        open,     // the file cannot be opened
        measure,  // its size cannot be read
        read,     // a read failed, or the path names a directory
    };
    Failure failure = Failure::none;
    int error = 0;
    std::string bytes;
};

// Reads the file at `path` (UTF-8) as bytes: binary, never translated, and never inherited by a
// child. A file that shrinks while it is read gives what it still holds. Any thread.
WholeFile read_whole_file(const std::string& path);

}  // namespace plugin::platform
