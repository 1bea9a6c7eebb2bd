#include "main/host_connection.hpp"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core/buffers_to_string.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/websocket/error.hpp>
#include <iostream>
#include <string>

#include "host/dispatch.hpp"
#include "host/host_event.hpp"
#include "util/fatal.hpp"
#include "util/report_failure.hpp"

namespace plugin::app {
namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using asio::ip::tcp;
using boost::system::error_code;

asio::awaitable<std::optional<HostSocket>> connect_to_host(std::int32_t port) {
    auto ex = co_await asio::this_coro::executor;
    if (port <= 0 || port > 65535) co_return std::nullopt;
    tcp::resolver resolver(ex);
    auto [rec, endpoints] = co_await resolver.async_resolve("localhost", std::to_string(port),
                                                            asio::as_tuple(asio::use_awaitable));
    if (rec) co_return std::nullopt;

    for (const auto& entry : endpoints) {
        HostSocket socket(ex);
        auto [cec] = co_await beast::get_lowest_layer(socket).async_connect(
            entry.endpoint(), asio::as_tuple(asio::use_awaitable));
        if (cec) continue;
        beast::get_lowest_layer(socket).socket().set_option(tcp::no_delay(true));
        socket.set_option(websocket::stream_base::timeout::suggested(beast::role_type::client));
        auto [hec] = co_await socket.async_handshake("localhost:" + std::to_string(port), "/",
                                                     asio::as_tuple(asio::use_awaitable));
        if (hec) continue;
        socket.text(true);
        co_return std::optional<HostSocket>(std::move(socket));
    }
    co_return std::nullopt;
}

namespace {

asio::awaitable<void> read_events(HostSocket& socket, host::HostLink link,
                                  const host::ActionRegistry& registry,
                                  asio::any_io_executor event_executor) {
    beast::flat_buffer buffer;
    for (;;) {
        auto [ec, n] = co_await socket.async_read(buffer, asio::as_tuple(asio::use_awaitable));
        if (ec == websocket::error::closed || ec == asio::error::eof) co_return;
        // Cancelled because the companion server ended first: the process is ending anyway.
        if (ec == asio::error::operation_aborted) co_return;
        if (ec) util::fatal("read error: " + ec.message());
        if (socket.got_text()) {
            if (auto event = host::decode_event(beast::buffers_to_string(buffer.data()))) {
                asio::co_spawn(event_executor,
                               host::handle_event(std::move(*event), link, registry),
                               util::report_failure("event task"));
            }
        }
        buffer.consume(n);
    }
}

// Writes queued commands in order; returns the error that stopped it, or none when the queue
// ended.
asio::awaitable<error_code> write_commands(HostSocket& socket, host::CommandQueue& commands) {
    while (auto frame = co_await commands.pop()) {
        auto [ec, n] =
            co_await socket.async_write(asio::buffer(*frame), asio::as_tuple(asio::use_awaitable));
        if (ec) co_return ec;
    }
    co_return error_code{};
}

}  // namespace

asio::awaitable<void> run_host_connection(HostSocket& socket, host::HostLink link,
                                          std::shared_ptr<host::CommandQueue> commands,
                                          const host::ActionRegistry& registry,
                                          asio::any_io_executor event_executor) {
    using namespace asio::experimental::awaitable_operators;
    auto ended = co_await (read_events(socket, link, registry, std::move(event_executor)) ||
                           write_commands(socket, *commands));
    commands->close();
    auto cancelled = (co_await asio::this_coro::cancellation_state).cancelled();
    if (cancelled != asio::cancellation_type::none) co_return;
    if (ended.index() == 0) {
        std::cout << "done" << std::endl;
    } else if (auto ec = std::get<1>(ended); !ec) {
        std::cout << "no error" << std::endl;
    } else {
        std::cout << "error: " << ec.message() << std::endl;
    }
}

}  // namespace plugin::app
