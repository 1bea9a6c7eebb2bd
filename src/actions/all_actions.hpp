#pragma once

#include "actions/app.hpp"
#include "actions/key_caches.hpp"
#include "host/action_registry.hpp"
#include "shared/plugin_state.hpp"

namespace plugin::actions {

// The registry of the fourteen actions, in registration order. The keys that use the plugin
// state's tables get them from `state`, the keys that draw use `caches` (both outlive the
// registry), and the app key opens the web app as `launch` says.
host::ActionRegistry make_action_registry(shared::PluginState& state, KeyCaches& caches,
                                          const AppLaunch& launch);

}  // namespace plugin::actions
