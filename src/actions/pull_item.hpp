#pragma once

#include <boost/asio/awaitable.hpp>
#include <memory>
#include <string>
#include <string_view>

#include "actions/drawn_key.hpp"
#include "faces/draw_caches.hpp"
#include "host/web_app_link.hpp"
#include "net/icons.hpp"
#include "shared/plugin_state.hpp"
#include "shared/pull_item_settings.hpp"

namespace plugin::actions {

// Queues "pullItem" for the event's item with `equip` to `web_app` and shows OK; settings without
// "item" (or that do not fit) show the alert and send nothing.
boost::asio::awaitable<void> pull_item(host::HostEvent event, bool equip, host::HostLink link,
                                       const host::WebAppLink& web_app);

// Shows one item; a press pulls it, a long press equips it.
class PullItemAction final : public DrawnKey {
public:
    static constexpr std::string_view action_uuid = "com.vorn.streamdeck.pull-item";

    // The keys draw with `caches`, fetch their images from `icons`, read `equipped` when they draw
    // and note a pick request in `pending`; all outlive this action. The requests go to
    // `web_app`.
    PullItemAction(faces::DrawCaches& caches, net::Icons& icons, shared::EquippedItems& equipped,
                   shared::PendingSelections& pending, host::WebAppLink web_app)
        : DrawnKey("pull-item draw"),
          caches_(caches),
          icons_(icons),
          equipped_(equipped),
          pending_(pending),
          web_app_(std::move(web_app)) {}

    std::string_view uuid() const override { return action_uuid; }
    bool uses_web_app() const override { return true; }
    float long_press_timeout() const override { return 750.0f; }

    // A release pulls the item; a hold past the timeout equips it (and the release sends nothing).
    boost::asio::awaitable<void> key_up(host::HostEvent event, host::HostLink link) override;
    boost::asio::awaitable<void> long_press(host::HostEvent event, float timeout,
                                            host::HostLink link) override;
    // "select" records this key as waiting for an item pick and asks the web app for one;
    // "show" with a text or number "id" asks the web app to show that item. Anything else is
    // ignored.
    boost::asio::awaitable<void> send_to_plugin(host::HostEvent event,
                                                host::HostLink link) override;

private:
    // The item's tile: icon, overlay and element fetched at once, grey when the item is not at
    // hand (neither in the inventory nor equipped) and grey mode is on (the default). Settings
    // that do not fit, without "item" or "icon", or whose icon cannot be fetched clear the image.
    // A key without cached settings keeps its image.
    std::unique_ptr<KeyDraw> begin_draw(const std::string& context,
                                        const boost::json::value& settings,
                                        const host::HostLink& link) const override;

    faces::DrawCaches& caches_;
    net::Icons& icons_;
    shared::EquippedItems& equipped_;
    shared::PendingSelections& pending_;
    const host::WebAppLink web_app_;
};

}  // namespace plugin::actions
