#pragma once

#include "host/action_registry.hpp"

namespace plugin::actions {

// The registry of the fourteen actions, in registration order.
host::ActionRegistry make_action_registry();

}  // namespace plugin::actions
