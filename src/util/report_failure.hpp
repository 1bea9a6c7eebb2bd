#pragma once

#include <exception>
#include <iostream>

namespace plugin::util {

// Completion handler for a spawned task: a task that ended with an exception is reported on
// standard error with one line, and nothing else happens.
inline auto report_failure(const char* what) {
    return [what](std::exception_ptr e) {
        if (!e) return;
        try {
            std::rethrow_exception(e);
        } catch (const std::exception& ex) {
            std::cerr << what << ": " << ex.what() << '\n';
        } catch (...) {
            std::cerr << what << ": unknown failure\n";
        }
    };
}

}  // namespace plugin::util
