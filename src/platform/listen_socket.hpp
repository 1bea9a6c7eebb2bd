#pragma once

#include <boost/asio/ip/tcp.hpp>
#include <boost/system/error_code.hpp>

namespace plugin::platform {

// Sets what a listening socket needs between its open and its bind. POSIX: SO_REUSEADDR, so that
// a plugin started again binds its port at once while connections of the one before linger in
// TIME_WAIT. Windows: SO_EXCLUSIVEADDRUSE and never SO_REUSEADDR, which there would let another
// process bind the same port and take the web app's connections.
void prepare_listener(boost::asio::ip::tcp::acceptor& acceptor, boost::system::error_code& ec);

}  // namespace plugin::platform
