#pragma once

#include <boost/asio/awaitable.hpp>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "actions/drawn_key.hpp"

namespace plugin::actions {

// The global "farmingMode" entry: none when absent, null or not a boolean.
std::optional<bool> farming_mode(const host::HostLink& host);

// A two-state key that follows farming mode (state 1 on, 0 off; nothing while the mode is not
// known); releasing it asks the web app to toggle the mode.
class FarmingModeAction final : public DrawnKey {
public:
    // The state follows the global settings only (its facts draw no key on didReceiveSettings).
    using DrawnKey::DrawnKey;
    // Queues "farmingMode"; no OK mark and no state change.
    boost::asio::awaitable<void> key_up(host::HostEvent event, host::HostLink host) override;

private:
    std::unique_ptr<KeyDraw> begin_draw(const std::string& context,
                                        const boost::json::value& settings,
                                        const host::HostLink& host) const override;
};

}  // namespace plugin::actions
