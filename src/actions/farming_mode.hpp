#pragma once

#include <boost/asio/awaitable.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "actions/display_key.hpp"

namespace plugin::actions {

// The global "farmingMode" entry: none when absent, null or not a boolean.
std::optional<bool> farming_mode(const host::HostLink& host);

// Queues setState 1 (on) or 0 (off) for the key; nothing when the mode is not known.
void apply_farming_state(const std::string& context, const host::HostLink& host,
                         std::optional<bool> on);

// A two-state key that follows farming mode; releasing it asks the web app to toggle the mode.
class FarmingModeAction final : public DisplayKey {
public:
    static constexpr std::string_view action_uuid = "com.vorn.streamdeck.farming-mode";

    std::string_view uuid() const override { return action_uuid; }
    // Queues "farmingMode"; no OK mark and no state change.
    boost::asio::awaitable<void> key_up(host::HostEvent event, host::HostLink host) override;
    // The state follows the global settings only: a change of the key's settings sets nothing.
    boost::asio::awaitable<void> did_receive_settings(host::HostEvent, host::HostLink) override {
        co_return;
    }

private:
    // Sets the key's state from the global settings, reading the entry anew for each key.
    void draw(const std::string& context, const host::HostLink& host,
              const boost::json::value& settings) const override;
};

}  // namespace plugin::actions
