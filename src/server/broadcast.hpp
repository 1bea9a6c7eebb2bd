#pragma once

#include <boost/asio/awaitable.hpp>
#include <memory>

#include "host/companion_queue.hpp"
#include "server/client_registry.hpp"

namespace plugin::server {

// Takes each request text from `requests` in order and queues it to every registered
// connection, with that connection's token inserted. A request taken while nobody is connected
// is dropped. Ends when `requests` is closed.
boost::asio::awaitable<void> broadcast_requests(std::shared_ptr<host::CompanionQueue> requests,
                                                std::shared_ptr<ClientRegistry> registry);

}  // namespace plugin::server
