/*
 * Runs the WebSocket side of the simulated host. An accepted connection makes its handshake and
 * sends one registration frame, which decides whether it is served as the plugin or as an
 * inspector. From then on run_session passes its frames to the shared Deck, between a registered
 * and a closed call that carry the same Outbox.
 */
#include "host_server.hpp"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core/buffers_to_string.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/websocket/rfc6455.hpp>

#include "accept_loop.hpp"
#include "web_session.hpp"

namespace vorn_deck {
namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;

namespace {

// Errors come back as values, so a dropped connection ends its coroutine quietly instead of
// throwing.
constexpr auto use_tuple = asio::as_tuple(asio::use_awaitable);
constexpr auto registration_deadline = std::chrono::seconds(10);
// setImage frames carry whole PNG data URLs.
constexpr std::size_t largest_frame = 16 * 1024 * 1024;

asio::awaitable<void> expire(std::chrono::steady_clock::duration after) {
    asio::steady_timer timer(co_await asio::this_coro::executor, after);
    co_await timer.async_wait(use_tuple);
}

asio::awaitable<void> serve_connection(tcp::socket socket, Deck& deck) {
    using namespace asio::experimental::awaitable_operators;
    WebSocket ws(std::move(socket));
    ws.set_option(websocket::stream_base::timeout::suggested(beast::role_type::server));
    ws.read_message_max(largest_frame);
    auto [accept_ec] = co_await ws.async_accept(use_tuple);
    if (accept_ec) co_return;

    beast::flat_buffer buffer;
    // Whichever finishes first cancels the other, and index 0 means the read did. A failed read
    // also counts as finishing, so its error is still tested below.
    auto first = co_await (ws.async_read(buffer, use_tuple) || expire(registration_deadline));
    if (first.index() != 0) co_return;
    if (auto [read_ec, n] = std::get<0>(first); read_ec) co_return;
    const std::string frame = beast::buffers_to_string(buffer.data());
    const auto who = check_registration(frame, deck.expected());
    if (!who) {
        deck.log("host", "closed a connection whose first frame is no expected registration: " +
                             frame.substr(0, 200));
        co_await ws.async_close(websocket::close_code::policy_error, use_tuple);
        co_return;
    }

    // The deck and the session share this outbox; handing it back at the close tells the deck
    // which connection ended.
    auto outbox = std::make_shared<Outbox>(co_await asio::this_coro::executor);
    if (*who == Registrant::plugin) {
        deck.plugin_registered(outbox);
        co_await run_session(ws, outbox, [&](std::string_view text) { deck.plugin_frame(text); });
        deck.plugin_closed(outbox);
    } else {
        deck.inspector_registered(outbox);
        co_await run_session(ws, outbox,
                             [&](std::string_view text) { deck.inspector_frame(outbox, text); });
        deck.inspector_closed(outbox);
    }
}

}  // namespace

asio::awaitable<void> serve_host_port(tcp::acceptor& acceptor, Deck& deck) {
    // The session coroutine takes the socket by value and the deck by reference, so it does not
    // depend on this lambda.
    co_await accept_connections(acceptor, "host connection", [&](tcp::socket socket) {
        return serve_connection(std::move(socket), deck);
    });
}

}  // namespace vorn_deck
