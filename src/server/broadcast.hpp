#pragma once

#include <boost/asio/awaitable.hpp>
#include <memory>

#include "host/web_app_link.hpp"
#include "server/client_registry.hpp"

namespace plugin::server {

// Takes each request text of `web_app` in order and queues it to every registered connection,
// with that connection's token inserted. A request taken while nobody is connected is dropped.
// Ends when the requests end.
boost::asio::awaitable<void> broadcast_requests(host::WebAppLink web_app,
                                                std::shared_ptr<ClientRegistry> registry);

}  // namespace plugin::server
