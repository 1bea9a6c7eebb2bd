#pragma once

#include "async/async_rw_lock.hpp"
#include "host/key_action.hpp"
#include "host/plugin_messages.hpp"
#include "host/web_app_link.hpp"

namespace plugin::actions {

// Not a key: receives the plugin-wide input of the property inspectors, which the pages send
// under their key's own action (host::is_plugin_message) and older pages sent under "shared":
// pairing, grey mode and the set-up of the key's device with its bundled profile.
class SharedAction final : public host::KeyAction {
public:
    // `pairing_lock` orders the writes of "tokens" with the companion server's
    // (shared::PluginState::pairing_lock); it outlives this action. The requests go to `web_app`.
    SharedAction(async::AsyncRwLock& pairing_lock, host::WebAppLink web_app)
        : KeyAction(host::shared_kind), pairing_lock_(pairing_lock), web_app_(std::move(web_app)) {}

    // A payload with "setUpDeck" sets up the page's key's device (set_up_deck). Otherwise one with
    // "resetAll" drops every pairing ("tokens" = {}, "missing" = []), or one with the texts
    // "authorization" (a client id) and "code" relays the request "authorization" to every
    // client. A boolean "grayscale" is stored as that global member with the plugin's own write,
    // so every key redraws. Anything else is ignored.
    boost::asio::awaitable<void> send_to_plugin(host::HostEvent event,
                                                host::HostLink link) override;

private:
    async::AsyncRwLock& pairing_lock_;
    const host::WebAppLink web_app_;
};

}  // namespace plugin::actions
