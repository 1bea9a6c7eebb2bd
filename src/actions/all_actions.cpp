#include "actions/all_actions.hpp"

#include <memory>

#include "actions/app.hpp"
#include "actions/authorization.hpp"
#include "actions/auto_profile.hpp"
#include "actions/farming_mode.hpp"
#include "actions/loadout.hpp"
#include "actions/max_power.hpp"
#include "actions/metrics.hpp"
#include "actions/postmaster.hpp"
#include "actions/pull_item.hpp"
#include "actions/randomize.hpp"
#include "actions/refresh.hpp"
#include "actions/rotation.hpp"
#include "actions/search.hpp"
#include "actions/vault.hpp"

namespace plugin::actions {

host::ActionRegistry make_action_registry(shared::PluginState& state, KeyCaches& caches,
                                          const host::WebAppLink& web_app,
                                          const AppLaunch& launch) {
    host::ActionRegistry registry;
    registry.register_action(std::make_shared<RefreshAction>(web_app));
    registry.register_action(std::make_shared<AppAction>(launch));
    registry.register_action(std::make_shared<SearchAction>(web_app));
    registry.register_action(std::make_shared<RandomizeAction>(web_app));
    registry.register_action(std::make_shared<VaultAction>(caches.drawing));
    registry.register_action(std::make_shared<MetricsAction>(caches.drawing, caches.icons));
    registry.register_action(std::make_shared<FarmingModeAction>(web_app));
    registry.register_action(std::make_shared<PullItemAction>(
        caches.drawing, caches.icons, state.equipped_items, state.pending_selections, web_app));
    registry.register_action(std::make_shared<LoadoutAction>(caches.drawing, caches.icons,
                                                             state.pending_selections, web_app));
    registry.register_action(std::make_shared<PostmasterAction>(caches.drawing, web_app));
    registry.register_action(std::make_shared<RotationAction>());
    registry.register_action(std::make_shared<PowerAction>(caches.drawing, web_app));
    registry.register_action(std::make_shared<SharedAction>(state.pairing_lock, web_app));
    registry.register_action(std::make_shared<PageAction>());
    return registry;
}

}  // namespace plugin::actions
