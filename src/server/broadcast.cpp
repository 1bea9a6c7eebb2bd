/*
 * Moves requests from the queue to the registry, finishing each broadcast before taking the next,
 * until pop yields nothing.
 */
#include "server/broadcast.hpp"

namespace plugin::server {

boost::asio::awaitable<void> broadcast_requests(std::shared_ptr<host::CompanionQueue> requests,
                                                std::shared_ptr<ClientRegistry> registry) {
    while (auto request = co_await requests->pop()) {
        co_await registry->broadcast(std::move(*request));
    }
}

}  // namespace plugin::server
