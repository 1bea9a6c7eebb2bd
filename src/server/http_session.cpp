/*
 * Instantiates serve_http for TCP streams, as the header's extern template declaration requires.
 */
#include "server/http_session_impl.hpp"

namespace plugin::server {

template boost::asio::awaitable<void> serve_http(boost::beast::tcp_stream,
                                                 std::shared_ptr<const Listener>);

}  // namespace plugin::server
