/*
 * Instantiates the connection templates for WebSocket, matching the extern declarations in
 * connection.hpp; a changed signature has to change in both places.
 */
#include "server/connection_impl.hpp"

namespace plugin::server {

template boost::asio::awaitable<void> serve_connection(WebSocket, std::string,
                                                       std::shared_ptr<ClientRegistry>,
                                                       host::HostLink, host::WebAppLink,
                                                       shared::PluginState&);
template boost::asio::awaitable<void> forward_frames(FrameQueue&, WebSocket&, const bool&);

}  // namespace plugin::server
