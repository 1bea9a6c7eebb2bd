#include "platform/listen_socket.hpp"

namespace plugin::platform {

void prepare_listener(boost::asio::ip::tcp::acceptor& acceptor, boost::system::error_code& ec) {
    acceptor.set_option(boost::asio::socket_base::reuse_address(true), ec);
}

}  // namespace plugin::platform
