#pragma once

#include <boost/asio/awaitable.hpp>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "actions/drawn_key.hpp"
#include "host/web_app_link.hpp"

namespace plugin::actions {

// The global "farmingMode" entry: none when absent, null or not a boolean.
std::optional<bool> farming_mode(const host::HostLink& host);

// A farming-mode key's draw: its state, 1 on, 0 off, from the global settings alone (its facts
// draw no key on didReceiveSettings); nothing while the mode is not known. Live, it shows the
// state's own image (setImage with none); away, the state's picture with the away mark. On a
// dial, its strip shows the state's picture (marked when away) and name ("On", "Off" in the
// host's language).
std::unique_ptr<KeyDraw> begin_farming_mode_draw(const DrawInput& in);

// A two-state key that follows farming mode; releasing it asks the web app to toggle the mode.
class FarmingModeAction final : public DrawnKey {
public:
    // The requests go to `web_app`.
    FarmingModeAction(const host::KindFacts& facts, KeyCaches& caches, host::WebAppLink web_app)
        : DrawnKey(facts, caches, begin_farming_mode_draw), web_app_(std::move(web_app)) {}
    // Queues "farmingMode"; no OK mark and no state change. With no web-app connection open it
    // shows the alert and sends nothing. A dial's push and touch do the same.
    boost::asio::awaitable<void> key_up(host::HostEvent event, host::HostLink host) override;

private:
    const host::WebAppLink web_app_;
};

}  // namespace plugin::actions
