#pragma once

#include <boost/asio/awaitable.hpp>
#include <boost/asio/ip/tcp.hpp>

#include "deck.hpp"

namespace vorn_deck {

// The host's WebSocket port: accepts connections on `acceptor` (bound to 127.0.0.1) until it
// is closed; each connection's first frame must be a registration the deck expects, else the
// connection is closed at once. `deck` outlives the task.
boost::asio::awaitable<void> serve_host_port(boost::asio::ip::tcp::acceptor& acceptor, Deck& deck);

}  // namespace vorn_deck
