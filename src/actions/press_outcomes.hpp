#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "async/async_latch.hpp"

namespace plugin::actions {

// What each press of a key did, for its release to show: the tasks of a keyDown and its keyUp
// run concurrently, so the keyUp waits until its keyDown has decided. Presses are told apart
// by their keyDown's sequence. Any thread.
class PressOutcomes {
public:
    struct Outcome {
        async::AsyncLatch decided;
        std::atomic<bool> started{false};
    };

    // Decides an outcome when it goes out of scope, on every path: `started` as set by then.
    struct Decision {
        explicit Decision(std::shared_ptr<Outcome> o) : outcome(std::move(o)) {}
        ~Decision() {
            outcome->started.store(started);
            outcome->decided.open();
        }
        Decision(const Decision&) = delete;
        Decision& operator=(const Decision&) = delete;

        std::shared_ptr<Outcome> outcome;
        bool started = false;
    };

    // The outcome of the keyDown of `sequence` on `context`, made by whichever of the press's
    // tasks comes first.
    std::shared_ptr<Outcome> slot(const std::string& context, std::uint64_t sequence);
    // Drops the outcomes of `context` up to the keyDown of `sequence` (its release has read it).
    void forget(const std::string& context, std::uint64_t sequence);

private:
    std::mutex mutex_;
    std::unordered_map<std::string, std::map<std::uint64_t, std::shared_ptr<Outcome>>> keys_;
};

}  // namespace plugin::actions
