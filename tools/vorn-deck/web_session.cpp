/*
 * Runs a WebSocket session as two coroutines, one reading and one writing, joined by the shared
 * outbox. Closing the outbox ends the writer, whose close handshake in turn ends the reader, so a
 * stop from either side finishes both.
 */
#include "web_session.hpp"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <iostream>

namespace vorn_deck {
namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;

namespace {

constexpr auto use_tuple = asio::as_tuple(asio::use_awaitable);

asio::awaitable<void> read_frames(WebSocket& socket, const std::shared_ptr<Outbox>& outbox,
                                  const std::function<void(std::string_view)>& on_frame) {
    beast::flat_buffer buffer;
    for (;;) {
        auto [ec, n] = co_await socket.async_read(buffer, use_tuple);
        if (ec) break;
        // Binary frames are dropped, though still consumed below. The view passed on is valid only
        // during the call.
        if (socket.got_text()) {
            on_frame(
                std::string_view(static_cast<const char*>(buffer.data().data()), buffer.size()));
        }
        // async_read appends to the buffer, so without this the next frame would arrive glued to
        // the last.
        buffer.consume(buffer.size());
    }
    // Lets the writer leave its wait for the next frame; otherwise run_session would not return.
    outbox->close();
}

asio::awaitable<void> write_frames(WebSocket& socket, const std::shared_ptr<Outbox>& outbox,
                                   websocket::close_code code) {
    while (auto frame = co_await outbox->next()) {
        // Awaiting each write keeps the order, and Beast allows only one write at a time.
        auto [ec, n] = co_await socket.async_write(asio::buffer(*frame), use_tuple);
        if (ec) {
            outbox->close();
            co_return;
        }
    }
    // Skipped when the peer has already closed the socket.
    if (socket.is_open()) co_await socket.async_close(code, use_tuple);
}

}  // namespace

std::function<void(std::exception_ptr)> report_failure(const char* what) {
    return [what](std::exception_ptr e) {
        // co_spawn passes a null pointer when the task ended normally.
        if (!e) return;
        try {
            std::rethrow_exception(e);
        } catch (const std::exception& ex) {
            std::cerr << "vorn-deck: " << what << ": " << ex.what() << '\n';
        }
    };
}

// The arguments are references, so they must stay alive until the session has been awaited to its
// end.
asio::awaitable<void> run_session(WebSocket& socket, const std::shared_ptr<Outbox>& outbox,
                                  const std::function<void(std::string_view)>& on_frame,
                                  websocket::close_code code) {
    using namespace asio::experimental::awaitable_operators;
    socket.text(true);
    // Waits for both halves; if one throws, the other is cancelled and the exception goes to the
    // caller.
    co_await (read_frames(socket, outbox, on_frame) && write_frames(socket, outbox, code));
}

}  // namespace vorn_deck
