#pragma once

#include <boost/asio/awaitable.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/host_link.hpp"
#include "host/web_app_link.hpp"
#include "server/client_registry.hpp"
#include "shared/plugin_state.hpp"

namespace plugin::server {

// What every connection of one server shares.
struct Listener {
    host::HostLink link;
    host::WebAppLink web_app;
    std::shared_ptr<ClientRegistry> registry;
    shared::PluginState* state;
    std::uint16_t port;
    std::vector<std::string> allowed_origins;
    // How long an upgraded connection waits for the host's stored global settings.
    std::chrono::steady_clock::duration settings_wait;
};

// How long a new connection may take to send its HTTP request.
inline constexpr auto request_timeout = std::chrono::seconds(30);

// One accepted connection: its HTTP request is either refused with an error status (not an
// upgrade, a Host or Origin not let in, a client id refused) or upgraded and, once the host's
// stored global settings are in, served by serve_connection. Owns the stream; runs on its
// strand. `Stream` is a beast::tcp_stream for the server's clients; only it has the request
// deadline.
template <class Stream>
boost::asio::awaitable<void> serve_http(Stream stream, std::shared_ptr<const Listener> listener);

// Compiled once, in http_session.cpp; http_session_impl.hpp holds the definition for other
// streams.
extern template boost::asio::awaitable<void> serve_http(boost::beast::tcp_stream,
                                                        std::shared_ptr<const Listener>);

}  // namespace plugin::server
