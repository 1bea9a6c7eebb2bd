#pragma once

#include <string>

#include "host/host_link.hpp"
#include "host/web_app_link.hpp"

namespace plugin::actions {

// Sends `request` to the web app when a web-app connection is open to receive it (true);
// otherwise sends nothing (false): a request that no web app receives is lost, so a press must
// not show it as done, and it is not kept for later either. Any thread.
bool send_request(const host::HostLink& host, const host::WebAppLink& web_app, std::string request);

}  // namespace plugin::actions
