#pragma once

#include <boost/asio/awaitable.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/websocket/stream.hpp>
#include <memory>
#include <string>

#include "host/host_link.hpp"
#include "host/web_app_link.hpp"
#include "server/client_registry.hpp"
#include "shared/plugin_state.hpp"

namespace plugin::server {

// An upgraded web-app connection. Its executor is the connection's own strand.
using WebSocket = boost::beast::websocket::stream<boost::beast::tcp_stream>;

// Largest message a client may send; a larger one closes that connection.
inline constexpr std::size_t max_message_size = std::size_t{1} << 20;

// Serves one upgraded connection of `client_id` until the socket ends. Called once the host's
// stored global settings are in (serve_http waits for them), so that the token lookup sees them:
// looks up the client's token, publishes it as unpaired when it has none, registers it (counted
// open for the settings pages, WebAppLink::connected, until it ends), and handles its text frames
// in order while forward_frames writes its requests. Frames that do not decode are skipped. A
// client whose frame queue overflows (it does not read) is dropped with one line on standard
// error.
// Owns the socket; runs on the socket's strand; `state` outlives it. `Stream` is the layer
// under the WebSocket: a beast::tcp_stream for the server's clients (WebSocket).
template <class Stream>
boost::asio::awaitable<void> serve_connection(boost::beast::websocket::stream<Stream> socket,
                                              std::string client_id,
                                              std::shared_ptr<ClientRegistry> registry,
                                              host::HostLink link, host::WebAppLink web_app,
                                              shared::PluginState& state);

// Writes the frames of `frames` to `socket` in order until the queue is closed. A failed write
// prints "websocket send error: " and the reason on standard error, closes the queue and ends.
// `socket` and `frames` outlive the call; runs on the socket's strand. `stopped` tells it that
// the connection's reader has ended, so the frames left are dropped.
template <class Stream>
boost::asio::awaitable<void> forward_frames(FrameQueue& frames,
                                            boost::beast::websocket::stream<Stream>& socket,
                                            const bool& stopped);

// Compiled once, in connection.cpp; connection_impl.hpp holds the definitions for other streams.
extern template boost::asio::awaitable<void> serve_connection(WebSocket, std::string,
                                                              std::shared_ptr<ClientRegistry>,
                                                              host::HostLink, host::WebAppLink,
                                                              shared::PluginState&);
extern template boost::asio::awaitable<void> forward_frames(FrameQueue&, WebSocket&, const bool&);

}  // namespace plugin::server
