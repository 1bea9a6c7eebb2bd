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

// A two-state key that follows farming mode (state 1 on, 0 off; nothing while the mode is not
// known); releasing it asks the web app to toggle the mode.
class FarmingModeAction final : public DrawnKey {
public:
    static constexpr std::string_view action_uuid = "com.vorn.streamdeck.farming-mode";

    // The state follows the global settings only: a change of the key's settings sets nothing.
    // The requests go to `web_app`.
    explicit FarmingModeAction(host::WebAppLink web_app)
        : DrawnKey("farming-mode draw", {.settings = false}), web_app_(std::move(web_app)) {}
    std::string_view uuid() const override { return action_uuid; }
    bool uses_web_app() const override { return true; }
    // Queues "farmingMode"; no OK mark and no state change.
    boost::asio::awaitable<void> key_up(host::HostEvent event, host::HostLink host) override;

private:
    std::unique_ptr<KeyDraw> begin_draw(const std::string& context,
                                        const boost::json::value& settings,
                                        const host::HostLink& host) const override;

    const host::WebAppLink web_app_;
};

}  // namespace plugin::actions
