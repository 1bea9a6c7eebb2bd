#pragma once

// The definitions of connection.hpp, for the streams other than WebSocket (in-memory tests).
#include <unistd.h>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/websocket/error.hpp>
#include <exception>
#include <string>

#include "files/write_line.hpp"
#include "server/connection.hpp"
#include "server/message_handling.hpp"
#include "server/pairing.hpp"
#include "vorn/messages.hpp"

namespace plugin::server {
namespace detail {

// Reads and handles frames until the socket ends; then takes the connection out of the
// registry, closes its frame queue, which ends forward_frames, and counts it closed for the
// settings pages.
template <class Stream>
boost::asio::awaitable<void> read_messages(boost::beast::websocket::stream<Stream>& socket,
                                           ConnectionContext ctx, FrameQueue& frames,
                                           bool& stopped) {
    namespace asio = boost::asio;
    std::exception_ptr failure;
    try {
        boost::beast::flat_buffer buffer;
        for (;;) {
            auto [ec, n] = co_await socket.async_read(buffer, asio::as_tuple(asio::use_awaitable));
            if (ec) break;
            if (socket.got_text()) {
                const std::string_view text(static_cast<const char*>(buffer.data().data()),
                                            buffer.size());
                if (auto message = vorn::decode_message(text)) {
                    co_await handle_message(std::move(*message), ctx);
                }
            }
            buffer.consume(buffer.size());
        }
    } catch (...) {
        failure = std::current_exception();
    }
    co_await ctx.registry->remove(ctx.connection);
    stopped = true;
    frames.close();
    ctx.link.web_app_closed();
    co_await ctx.web_app.disconnected();
    if (failure) std::rethrow_exception(failure);
}

// Drops the client when its frame queue overflows: closing the socket ends the reader and the
// writer at once, even while a write waits for a client that does not read.
template <class Stream>
boost::asio::awaitable<void> drop_on_overflow(FrameQueue& frames,
                                              boost::beast::websocket::stream<Stream>& socket) {
    // Awaited apart from the test: GCC 12 miscompiles `if (!co_await ...) co_return;` here.
    const bool overflowed = co_await frames.ended();
    if (!overflowed) co_return;
    files::write_line(STDERR_FILENO, "web-app client dropped: more than " +
                                         std::to_string(frames.limits().frames) + " frames or " +
                                         std::to_string(frames.limits().bytes) +
                                         " bytes waiting to be sent");
    boost::beast::get_lowest_layer(socket).close();
}

}  // namespace detail

template <class Stream>
boost::asio::awaitable<void> forward_frames(FrameQueue& frames,
                                            boost::beast::websocket::stream<Stream>& socket,
                                            const bool& stopped) {
    namespace asio = boost::asio;
    namespace websocket = boost::beast::websocket;
    while (auto frame = co_await frames.pop()) {
        if (stopped) break;
        auto [ec, n] =
            co_await socket.async_write(asio::buffer(*frame), asio::as_tuple(asio::use_awaitable));
        if (ec) {
            if (!stopped && ec != websocket::error::closed && !frames.overflowed()) {
                files::write_line(STDERR_FILENO, "websocket send error: " + ec.message());
            }
            frames.close();
            break;
        }
    }
}

template <class Stream>
boost::asio::awaitable<void> serve_connection(boost::beast::websocket::stream<Stream> socket,
                                              std::string client_id,
                                              std::shared_ptr<ClientRegistry> registry,
                                              host::HostLink link, host::WebAppLink web_app,
                                              shared::PluginState& state) {
    namespace asio = boost::asio;
    using namespace asio::experimental::awaitable_operators;

    auto token = stored_token(link, client_id);
    if (!token) co_await publish_unpaired(client_id, link, state);

    auto frames = std::make_shared<FrameQueue>(co_await asio::this_coro::executor);
    CompanionClient client{std::move(token), frames};
    const auto connection = co_await registry->insert(client_id, std::move(client));
    // Registered first: a request sent once the keys see the connection reaches it.
    link.web_app_opened();
    co_await web_app.connected();
    ConnectionContext ctx{std::move(client_id), connection, std::move(link),
                          std::move(web_app),   registry,   &state};

    socket.text(true);
    bool stopped = false;
    co_await (detail::read_messages(socket, std::move(ctx), *frames, stopped) &&
              forward_frames(*frames, socket, stopped) &&
              detail::drop_on_overflow(*frames, socket));
}

}  // namespace plugin::server
