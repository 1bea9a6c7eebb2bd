#pragma once

#include <boost/asio/awaitable.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <functional>

namespace vorn_deck {

// The accepting side of each of the simulator's ports: takes connections on `acceptor` until it
// is closed, and runs each one as a task of its own, `serve(socket)`, whose failure ends that
// connection only, with one line on standard error naming `what`. `serve` holds references
// to what outlives the loop.
boost::asio::awaitable<void> accept_connections(
    boost::asio::ip::tcp::acceptor& acceptor, const char* what,
    std::function<boost::asio::awaitable<void>(boost::asio::ip::tcp::socket)> serve);

}  // namespace vorn_deck
