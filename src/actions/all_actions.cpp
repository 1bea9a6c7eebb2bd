/*
 * Builds one action object per kind and registers them in a fixed order, handing each the objects
 * it works with. Kinds that draw share the one set of caches, while the keys that only hold a
 * place are plain KeyAction objects built from their facts alone.
 */
#include "actions/all_actions.hpp"

#include <memory>

#include "actions/app.hpp"
#include "actions/authorization.hpp"
#include "actions/farming_mode.hpp"
#include "actions/kinds.hpp"
#include "actions/loadout.hpp"
#include "actions/max_power.hpp"
#include "actions/metrics.hpp"
#include "actions/postmaster.hpp"
#include "actions/pull_item.hpp"
#include "actions/randomize.hpp"
#include "actions/refresh.hpp"
#include "actions/search.hpp"
#include "actions/vault.hpp"

namespace plugin::actions {

host::ActionRegistry make_action_registry(shared::PluginState& state, KeyCaches& caches,
                                          const host::WebAppLink& web_app,
                                          const AppLaunch& launch) {
    // Nothing here is a singleton: calling this again builds a second set of actions with their
    // own draw queues and press outcomes.
    host::ActionRegistry registry;
    registry.register_action(std::make_shared<RefreshAction>(kinds::refresh, web_app));
    // AppAction takes its own copy of the launch data, so the argument need not outlive this call.
    registry.register_action(std::make_shared<AppAction>(kinds::app, launch));
    registry.register_action(std::make_shared<SearchAction>(kinds::search, web_app));
    registry.register_action(std::make_shared<RandomizeAction>(kinds::randomize, web_app));
    // Vault and metrics have no class of their own: DrawnKey does the queueing and drawing, and
    // the two functions supply what a draw reads and how a dial turn changes the settings.
    registry.register_action(
        std::make_shared<DrawnKey>(kinds::vault, caches, begin_vault_draw, turn_vault));
    registry.register_action(
        std::make_shared<DrawnKey>(kinds::metrics, caches, begin_metrics_draw, turn_metrics));
    registry.register_action(
        std::make_shared<FarmingModeAction>(kinds::farming_mode, caches, web_app));
    registry.register_action(std::make_shared<PullItemAction>(
        kinds::pull_item, caches, state.equipped_items, state.pending_selections, web_app));
    // Gets the same pending_selections object as the pull item action above.
    registry.register_action(
        std::make_shared<LoadoutAction>(kinds::loadout, caches, state.pending_selections, web_app));
    registry.register_action(
        std::make_shared<PostmasterAction>(kinds::postmaster, caches, web_app));
    // The rotation and page keys only hold a place: they do nothing of their own.
    registry.register_action(std::make_shared<host::KeyAction>(kinds::rotation));
    registry.register_action(std::make_shared<PowerAction>(kinds::power, caches, web_app));
    // Takes no facts here because its constructor passes host::shared_kind itself. It keeps a
    // reference to the lock, not a copy, so its token reset excludes other holders of that same
    // lock.
    registry.register_action(std::make_shared<SharedAction>(state.pairing_lock, web_app));
    registry.register_action(std::make_shared<host::KeyAction>(kinds::page));
    return registry;
}

}  // namespace plugin::actions
