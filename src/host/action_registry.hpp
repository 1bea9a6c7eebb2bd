#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "host/key_action.hpp"

namespace plugin::host {

// The actions by UUID. Filled once at start, then shared read-only by every event task.
class ActionRegistry {
public:
    // Stores `action` under its uuid(); a second action with the same UUID replaces the first.
    void register_action(std::shared_ptr<KeyAction> action);
    // The action stored under `uuid`, or null.
    KeyAction* find(std::string_view uuid) const;
    // Every action, in registration order.
    const std::vector<std::shared_ptr<KeyAction>>& all() const { return actions_; }

private:
    std::vector<std::shared_ptr<KeyAction>> actions_;
};

}  // namespace plugin::host
