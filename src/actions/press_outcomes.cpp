/*
 * Gives both tasks of a press one shared outcome and drops it after the release; one mutex guards
 * the map, while shared pointers keep outcomes alive for tasks still holding them.
 */
#include "actions/press_outcomes.hpp"

namespace plugin::actions {

std::shared_ptr<PressOutcomes::Outcome> PressOutcomes::slot(const std::string& context,
                                                            std::uint64_t sequence) {
    std::lock_guard lock(mutex_);
    auto& outcome = keys_[context][sequence];
    if (!outcome) outcome = std::make_shared<Outcome>();
    return outcome;
}

void PressOutcomes::forget(const std::string& context, std::uint64_t sequence) {
    std::lock_guard lock(mutex_);
    auto key = keys_.find(context);
    if (key == keys_.end()) return;
    auto& presses = key->second;
    // upper_bound puts `sequence` itself in the erased range, along with older presses whose
    // release never came.
    presses.erase(presses.begin(), presses.upper_bound(sequence));
    if (presses.empty()) keys_.erase(key);
}

}  // namespace plugin::actions
