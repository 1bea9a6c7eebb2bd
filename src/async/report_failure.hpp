#pragma once

#include <unistd.h>

#include <exception>
#include <string>

#include "files/write_line.hpp"

namespace plugin::async {

// Completion handler for a spawned task: a task that ended with an exception is reported on
// standard error with one whole line, and nothing else happens.
inline auto report_failure(const char* what) {
    return [what](std::exception_ptr e) {
        if (!e) return;
        std::string line(what);
        try {
            std::rethrow_exception(e);
        } catch (const std::exception& ex) {
            line.append(": ").append(ex.what());
        } catch (...) {
            line.append(": unknown failure");
        }
        files::write_line(STDERR_FILENO, line);
    };
}

}  // namespace plugin::async
