#pragma once

#include <boost/asio/awaitable.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "host/key_action.hpp"

namespace plugin::actions {

// The global "farmingMode" entry: none when absent, null or not a boolean.
std::optional<bool> farming_mode(const host::HostLink& host);

// Queues setState 1 (on) or 0 (off) for the key; nothing when the mode is not known.
void apply_farming_state(const std::string& context, const host::HostLink& host,
                         std::optional<bool> on);

// A two-state key that follows farming mode; releasing it asks the web app to toggle the mode.
class FarmingModeAction final : public host::KeyAction {
public:
    static constexpr std::string_view action_uuid = "com.vorn.streamdeck.farming-mode";

    std::string_view uuid() const override { return action_uuid; }
    // Sets the key's state from the global settings.
    boost::asio::awaitable<void> will_appear(host::HostEvent event, host::HostLink host) override;
    // Queues "farmingMode"; no OK mark and no state change.
    boost::asio::awaitable<void> key_up(host::HostEvent event, host::HostLink host) override;
    // Sets the state of every visible farming-mode key, reading the entry anew for each.
    boost::asio::awaitable<void> did_receive_global_settings(host::HostEvent event,
                                                             host::HostLink host) override;
};

}  // namespace plugin::actions
