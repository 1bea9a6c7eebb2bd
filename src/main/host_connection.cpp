#include "main/host_connection.hpp"

#include <unistd.h>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/websocket/error.hpp>
#include <string>
#include <tuple>
#include <vector>

#include "async/report_failure.hpp"
#include "files/fatal.hpp"
#include "files/write_line.hpp"
#include "host/dispatch.hpp"
#include "host/dispatch_link.hpp"
#include "host/follow_web_app.hpp"
#include "host/host_event.hpp"
#include "host/replay_guard.hpp"

namespace plugin::app {
namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using asio::ip::tcp;
using boost::system::error_code;

namespace {

// What the socket masks and writes at once: the size of a large key image's whole frame.
constexpr std::size_t write_buffer = 32 * 1024;

}  // namespace

asio::awaitable<std::optional<HostSocket>> connect_to_host(std::int32_t port) {
    auto ex = co_await asio::this_coro::executor;
    if (port <= 0 || port > 65535) co_return std::nullopt;
    // Resolved on this thread: nothing else waits at start, and "localhost" comes from the hosts
    // file. An asynchronous resolve would start a thread of its own for it, which then stays.
    tcp::resolver resolver(ex);
    error_code rec;
    const auto endpoints = resolver.resolve("localhost", std::to_string(port), rec);
    if (rec) co_return std::nullopt;

    for (const auto& entry : endpoints) {
        HostSocket socket(ex);
        auto [cec] = co_await beast::get_lowest_layer(socket).async_connect(
            entry.endpoint(), asio::as_tuple(asio::use_awaitable));
        if (cec) continue;
        beast::get_lowest_layer(socket).socket().set_option(tcp::no_delay(true));
        socket.set_option(websocket::stream_base::timeout::suggested(beast::role_type::client));
        // A key image (some 20 KB) goes out as one frame, masked and written at once, rather than
        // as 4 KB fragments each masked and written apart.
        socket.write_buffer_bytes(write_buffer);
        auto [hec] = co_await socket.async_handshake("localhost:" + std::to_string(port), "/",
                                                     asio::as_tuple(asio::use_awaitable));
        if (hec) continue;
        socket.text(true);
        co_return std::optional<HostSocket>(std::move(socket));
    }
    co_return std::nullopt;
}

namespace {

// Largest host frame the plugin reads; a longer message is skipped whole.
constexpr std::size_t host_frame_limit = 16 * 1024 * 1024;
// A receive buffer that grew past this for one long frame is given back after it.
constexpr std::size_t kept_buffer = 1024 * 1024;

// Reads frames and starts one event task per decoded event; returns at the end of the stream.
// A message longer than host_frame_limit is read in pieces and dropped, never held whole.
asio::awaitable<void> read_events(HostSocket& socket, host::HostLink link, host::WebAppLink web_app,
                                  const host::ActionRegistry& registry,
                                  asio::any_io_executor event_executor) {
    const host::DispatchLink arrivals(link);
    host::ReplayGuard replays;
    beast::flat_buffer buffer;
    std::vector<char> discarded(64 * 1024);
    bool skipping = false;
    for (;;) {
        std::size_t n = 0;
        error_code ec;
        if (skipping) {
            std::tie(ec, n) = co_await socket.async_read_some(asio::buffer(discarded),
                                                              asio::as_tuple(asio::use_awaitable));
        } else {
            std::tie(ec, n) = co_await socket.async_read_some(
                buffer, host_frame_limit - buffer.size(), asio::as_tuple(asio::use_awaitable));
        }
        if (ec == websocket::error::closed || ec == asio::error::eof) co_return;
        // Cancelled because the companion server ended first: the process is ending anyway.
        if (ec == asio::error::operation_aborted) co_return;
        if (ec) files::fatal("read error: " + ec.message());
        if (!socket.is_message_done()) {
            if (!skipping && buffer.size() >= host_frame_limit) {
                skipping = true;
                buffer.clear();
                buffer.shrink_to_fit();
            }
            continue;
        }
        if (skipping) {
            skipping = false;
            continue;
        }
        if (socket.got_text()) {
            const std::string_view text(static_cast<const char*>(buffer.data().data()),
                                        buffer.size());
            auto event = host::decode_event(text);
            if (event && replays.admits(*event)) {
                arrivals.stamp_arrival(*event);
                // Echoes that arrive while the one before waits for its task fold into it.
                const bool folded = event->kind == host::EventKind::did_receive_global_settings &&
                                    arrivals.global().fold(*event);
                if (!folded) {
                    asio::co_spawn(event_executor,
                                   host::handle_event(std::move(*event), link, web_app, registry),
                                   async::report_failure("event task"));
                }
            }
        }
        buffer.clear();
        if (buffer.capacity() > kept_buffer) buffer.shrink_to_fit();
    }
}

// Writes queued commands in order; returns the error that stopped it, or none when the queue
// ended.
asio::awaitable<error_code> write_commands(HostSocket& socket, host::CommandQueue& commands,
                                           async::SettleWatch& sent) {
    while (auto frame = co_await commands.pop()) {
        auto [ec, n] =
            co_await socket.async_write(asio::buffer(*frame), asio::as_tuple(asio::use_awaitable));
        if (ec) co_return ec;
        sent.busy();
    }
    co_return error_code{};
}

}  // namespace

asio::awaitable<bool> run_host_connection(HostSocket& socket, host::HostLink link,
                                          host::WebAppLink web_app,
                                          std::shared_ptr<host::CommandQueue> commands,
                                          std::shared_ptr<async::SettleWatch> sent,
                                          const host::ActionRegistry& registry,
                                          asio::any_io_executor event_executor) {
    using namespace asio::experimental::awaitable_operators;
    // The host's own frame limit does not apply: read_events bounds what it holds itself.
    socket.read_message_max(0);
    // For the rest of the run; the process ends without waiting for it.
    asio::co_spawn(event_executor, host::follow_web_app(link, registry, event_executor),
                   async::report_failure("web app presence"));
    auto ended = co_await (
        read_events(socket, link, std::move(web_app), registry, std::move(event_executor)) ||
        write_commands(socket, *commands, *sent));
    auto cancelled = (co_await asio::this_coro::cancellation_state).cancelled();
    if (cancelled != asio::cancellation_type::none) {
        commands->close();
        co_return true;
    }
    // The closing line goes out before the queue refuses commands, so that it is always written
    // whole and first; commands queued after a normal end are dropped quietly.
    if (ended.index() == 0) {
        files::write_line(STDOUT_FILENO, "done");
    } else if (auto ec = std::get<1>(ended); !ec) {
        files::write_line(STDOUT_FILENO, "no error");
    } else {
        files::write_line(STDOUT_FILENO, "error: " + ec.message());
        commands->fail();
        co_return false;
    }
    commands->close();
    co_return true;
}

}  // namespace plugin::app
