#pragma once

#include "host/key_action.hpp"
#include "host/web_app_link.hpp"

namespace plugin::actions {

// Asks the web app to refresh its inventory; acknowledges on the release.
class RefreshAction final : public host::KeyAction {
public:
    static constexpr std::string_view action_uuid = "com.vorn.streamdeck.refresh";

    // The requests go to `web_app`.
    explicit RefreshAction(host::WebAppLink web_app) : web_app_(std::move(web_app)) {}

    std::string_view uuid() const override { return action_uuid; }
    bool uses_web_app() const override { return true; }
    // Queues "refresh", without fields.
    boost::asio::awaitable<void> key_down(host::HostEvent event, host::HostLink link) override;
    // Shows OK.
    boost::asio::awaitable<void> key_up(host::HostEvent event, host::HostLink link) override;

private:
    const host::WebAppLink web_app_;
};

}  // namespace plugin::actions
