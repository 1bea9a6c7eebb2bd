/*
 * Finds actions by a linear search over their uuid().
 */
#include "host/action_registry.hpp"

#include <algorithm>

namespace plugin::host {

void ActionRegistry::register_action(std::shared_ptr<KeyAction> action) {
    auto same = std::find_if(actions_.begin(), actions_.end(),
                             [&](const auto& a) { return a->uuid() == action->uuid(); });
    // The replacement takes over the old slot and its place in the order; a pointer that find
    // returned earlier does not keep the old action alive.
    if (same != actions_.end()) {
        *same = std::move(action);
    } else {
        actions_.push_back(std::move(action));
    }
}

KeyAction* ActionRegistry::find(std::string_view uuid) const {
    for (const auto& a : actions_) {
        if (a->uuid() == uuid) return a.get();
    }
    return nullptr;
}

}  // namespace plugin::host
