#pragma once

#include "actions/web_app_key.hpp"

namespace plugin::actions {

// Asks the web app to refresh its inventory; acknowledges on the release.
class RefreshAction final : public WebAppKey {
public:
    using WebAppKey::WebAppKey;
    // Queues "refresh", without fields, when a web-app connection is open.
    boost::asio::awaitable<void> key_down(host::HostEvent event, host::HostLink link) override;
    // Shows OK when the press sent its request, else the alert.
    boost::asio::awaitable<void> key_up(host::HostEvent event, host::HostLink link) override;
};

}  // namespace plugin::actions
