#pragma once

#include <gtest/gtest.h>

#include <exception>
#include <functional>
#include <string>
#include <utility>

namespace plugin::test {

// Completion handler for a task that the test support spawns: a task that ends with an exception
// fails the running test with `what` and the exception's text (from whatever thread it ends on)
// instead of vanishing with the task; `after` then runs, where the handler runs.
inline std::function<void(std::exception_ptr)> fail_on_exception(std::string what,
                                                                 std::function<void()> after = {}) {
    return [what = std::move(what), after = std::move(after)](std::exception_ptr e) {
        if (!e) return;
        std::string text;
        try {
            std::rethrow_exception(e);
        } catch (const std::exception& ex) {
            text = ex.what();
        } catch (...) {
            text = "an exception of unknown type";
        }
        ADD_FAILURE() << what << " ended with an exception: " << text;
        if (after) after();
    };
}

// Completion handler that lets a task's exception out of the io_context's run(), into the test:
// for tasks the test drives on its own io_context.
inline constexpr auto rethrow = [](std::exception_ptr e) {
    if (e) std::rethrow_exception(e);
};

}  // namespace plugin::test
