#pragma once

#include <boost/asio/awaitable.hpp>
#include <memory>
#include <string>
#include <string_view>

#include "actions/picked_key.hpp"
#include "shared/plugin_state.hpp"
#include "shared/pull_item_settings.hpp"

namespace plugin::actions {

// Queues "pullItem" for the event's item with `equip` to `web_app` and shows OK; settings without
// "item" (or that do not fit), or no web-app connection open to receive it, show the alert and
// send nothing.
boost::asio::awaitable<void> pull_item(host::HostEvent event, bool equip, host::HostLink link,
                                       const host::WebAppLink& web_app);

// A pull-item key's draw: the item's tile, its icon, overlay and element fetched at once, grey
// when the item is not at hand (neither in the inventory nor in `equipped`) and grey mode is on
// (the default). Settings that do not fit, without "item" or "icon", or whose icon cannot be
// fetched clear the image. A key without cached settings keeps its image.
std::unique_ptr<KeyDraw> begin_pull_item_draw(const DrawInput& in, shared::EquippedItems& equipped);

// Shows one item, picked in the web app ("item"); a press pulls it, a long press equips it.
class PullItemAction final : public PickedKey {
public:
    // The keys read `equipped` when they draw and note a pick request in `pending` (both outlive
    // this action); the requests go to `web_app`.
    PullItemAction(const host::KindFacts& facts, KeyCaches& caches, shared::EquippedItems& equipped,
                   shared::PendingSelections& pending, host::WebAppLink web_app);

private:
    // pull_item, equipping on a hold.
    boost::asio::awaitable<void> act(host::HostEvent event, bool hold,
                                     host::HostLink link) override;
    // "show" with a text or number "id" asks the web app to show that item; anything else is
    // ignored.
    boost::asio::awaitable<void> page_message(host::HostEvent event, host::HostLink link) override;
};

}  // namespace plugin::actions
