/*
 * Accepts connections one after another and gives each its own task, so a slow one does not hold
 * up the next.
 */
#include "accept_loop.hpp"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "web_session.hpp"

namespace vorn_deck {
namespace asio = boost::asio;
using tcp = asio::ip::tcp;

asio::awaitable<void> accept_connections(tcp::acceptor& acceptor, const char* what,
                                         std::function<asio::awaitable<void>(tcp::socket)> serve) {
    for (;;) {
        auto [ec, socket] = co_await acceptor.async_accept(asio::as_tuple(asio::use_awaitable));
        // Closing the acceptor completes the pending accept with an error, which ends the loop
        // here; connections already started run on.
        if (ec) co_return;
        asio::co_spawn(acceptor.get_executor(), serve(std::move(socket)), report_failure(what));
    }
}

}  // namespace vorn_deck
