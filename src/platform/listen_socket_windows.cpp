// Built on Windows only.
#include <winsock2.h>

#include "platform/listen_socket.hpp"

namespace plugin::platform {

void prepare_listener(boost::asio::ip::tcp::acceptor& acceptor, boost::system::error_code& ec) {
    const BOOL exclusive = TRUE;
    if (::setsockopt(acceptor.native_handle(), SOL_SOCKET, SO_EXCLUSIVEADDRUSE,
                     reinterpret_cast<const char*>(&exclusive), sizeof exclusive) != 0) {
        ec.assign(::WSAGetLastError(), boost::system::system_category());
        return;
    }
    ec.clear();
}

}  // namespace plugin::platform
