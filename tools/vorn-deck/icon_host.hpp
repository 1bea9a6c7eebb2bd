#pragma once

#include <boost/asio/awaitable.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl/context.hpp>

#include "deck.hpp"
#include "local_ca.hpp"
#include "page_server.hpp"

namespace vorn_deck {

// A TLS server context presenting a certificate that `ca` issues for 127.0.0.1 and localhost.
boost::asio::ssl::context icon_host_tls(const LocalCa& ca);

// The demo icon host: answers HTTPS GET requests on `acceptor` (bound to 127.0.0.1) with the
// icons of `icons` by request path, 404 for anything else, and tells the deck's log about
// every request. Runs until the acceptor is closed; the arguments outlive the task.
boost::asio::awaitable<void> serve_icon_host(boost::asio::ip::tcp::acceptor& acceptor,
                                             boost::asio::ssl::context& tls, const IconSet& icons,
                                             Deck& deck);

}  // namespace vorn_deck
