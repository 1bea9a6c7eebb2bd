#pragma once

#include <boost/asio/awaitable.hpp>
#include <string_view>

#include "host/key_action.hpp"
#include "shared/plugin_state.hpp"
#include "shared/pull_item_settings.hpp"

namespace plugin::actions {

// Queues "pullItem" for the event's item with `equip` and shows OK; settings without "item" (or
// that do not fit) show the alert and send nothing.
boost::asio::awaitable<void> pull_item(host::HostEvent event, bool equip, host::HostLink link);

// Shows one item; a press pulls it, a long press equips it.
class PullItemAction final : public host::KeyAction {
public:
    static constexpr std::string_view action_uuid = "com.vorn.streamdeck.pull-item";

    // The keys read `equipped` when they draw and note a pick request in `pending`; both tables
    // outlive this action.
    PullItemAction(shared::EquippedItems& equipped, shared::PendingSelections& pending)
        : equipped_(equipped), pending_(pending) {}

    std::string_view uuid() const override { return action_uuid; }
    float long_press_timeout() const override { return 750.0f; }

    // Draw the key from the event's settings; settings that do not fit clear the image. The
    // appearing key's draw runs as a task of its own: this returns at once.
    boost::asio::awaitable<void> will_appear(host::HostEvent event, host::HostLink link) override;
    boost::asio::awaitable<void> did_receive_settings(host::HostEvent event,
                                                      host::HostLink link) override;
    // Redraws every visible pull-item key in turn from its cached settings, in a task of its own
    // (this returns at once); a key without cached settings keeps its image.
    boost::asio::awaitable<void> did_receive_global_settings(host::HostEvent event,
                                                             host::HostLink link) override;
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
    shared::EquippedItems& equipped_;
    shared::PendingSelections& pending_;
};

}  // namespace plugin::actions
