#pragma once

// The definition of http_session.hpp, for the streams other than a TCP stream (in-memory tests).
#include <boost/asio/as_tuple.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/empty_body.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/string_body.hpp>
#include <boost/beast/http/write.hpp>
#include <boost/beast/websocket/rfc6455.hpp>
#include <boost/beast/websocket/stream.hpp>
#include <type_traits>

#include "server/connection.hpp"
#include "server/http_checks.hpp"
#include "server/http_session.hpp"

namespace plugin::server {
namespace detail {

// Ends what the server sends on a TCP connection; other streams end when they are destroyed.
template <class Stream>
void shutdown_send(Stream& stream) {
    if constexpr (std::is_same_v<Stream, boost::beast::tcp_stream>) {
        boost::beast::error_code ec;
        stream.socket().shutdown(boost::asio::ip::tcp::socket::shutdown_send, ec);
    }
}

template <class Stream>
boost::asio::awaitable<void> refuse(Stream& stream, boost::beast::http::status status,
                                    unsigned version) {
    namespace asio = boost::asio;
    namespace http = boost::beast::http;
    http::response<http::string_body> res{status, version};
    res.set(http::field::content_type, "text/plain");
    if (status == http::status::upgrade_required) res.set(http::field::upgrade, "websocket");
    res.keep_alive(false);
    res.body() = std::string(http::obsolete_reason(status)) + "\n";
    res.prepare_payload();
    co_await http::async_write(stream, res, asio::as_tuple(asio::use_awaitable));
    shutdown_send(stream);
}

}  // namespace detail

template <class Stream>
boost::asio::awaitable<void> serve_http(Stream stream, std::shared_ptr<const Listener> listener) {
    namespace asio = boost::asio;
    namespace beast = boost::beast;
    namespace http = beast::http;
    namespace websocket = beast::websocket;
    constexpr bool tcp = std::is_same_v<Stream, beast::tcp_stream>;

    beast::flat_buffer buffer;
    http::request_parser<http::empty_body> parser;
    if constexpr (tcp) stream.expires_after(request_timeout);
    auto [ec, n] = co_await http::async_read_header(stream, buffer, parser,
                                                    asio::as_tuple(asio::use_awaitable));
    if (ec) co_return;
    const auto& request = parser.get();

    if (!websocket::is_upgrade(request)) {
        co_await detail::refuse(stream, http::status::upgrade_required, request.version());
        co_return;
    }
    // A web page of another site must not drive the plugin, nor a rebound DNS name reach it.
    if (!host_allowed(request[http::field::host], listener->port) ||
        !origin_allowed(request, listener->allowed_origins)) {
        co_await detail::refuse(stream, http::status::forbidden, request.version());
        co_return;
    }

    std::string client_id = client_id_from_target(request.target());
    if (auto refusal = client_id_refusal(client_id)) {
        co_await detail::refuse(stream, *refusal, request.version());
        co_return;
    }

    if constexpr (tcp) stream.expires_never();
    websocket::stream<Stream> ws(std::move(stream));
    ws.set_option(websocket::stream_base::timeout::suggested(beast::role_type::server));
    ws.read_message_max(max_message_size);
    auto [aec] = co_await ws.async_accept(request, asio::as_tuple(asio::use_awaitable));
    if (aec) co_return;
    // Serving starts with the token lookup in the host's stored document: before it is merged,
    // "tokens" is not known yet, a lookup would miss the client's pairing and publishing
    // "missing" would write a partial document. Should the host never send it, the connection
    // does not wait for good.
    const bool loaded = co_await listener->link.global().loaded_within(listener->settings_wait);
    if (!loaded) {
        co_await ws.async_close(websocket::close_code::try_again_later,
                                asio::as_tuple(asio::use_awaitable));
        co_return;
    }
    co_await serve_connection(std::move(ws), std::move(client_id), listener->registry,
                              listener->link, listener->web_app, *listener->state);
}

}  // namespace plugin::server
