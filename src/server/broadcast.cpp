/*
 * Each request is queued to the registered connections before the next is taken, which keeps them
 * in order.
 */
#include "server/broadcast.hpp"

namespace plugin::server {

boost::asio::awaitable<void> broadcast_requests(host::WebAppLink web_app,
                                                std::shared_ptr<ClientRegistry> registry) {
    while (auto request = co_await web_app.next_request()) {
        co_await registry->broadcast(std::move(*request));
    }
}

}  // namespace plugin::server
