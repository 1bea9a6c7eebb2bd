#pragma once

#include "actions/app.hpp"
#include "actions/key_caches.hpp"
#include "host/action_registry.hpp"
#include "host/web_app_link.hpp"
#include "shared/plugin_state.hpp"

namespace plugin::actions {

// The registry of the fourteen actions, in registration order. The keys that use the plugin
// state's tables get them from `state`, the keys that draw use `caches` (both outlive the
// registry), the keys that send requests send them to `web_app`, and the app key opens the web
// app as `launch` says.
host::ActionRegistry make_action_registry(shared::PluginState& state, KeyCaches& caches,
                                          const host::WebAppLink& web_app, const AppLaunch& launch);

}  // namespace plugin::actions
