#include "server/companion_server.hpp"

#include <unistd.h>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/empty_body.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/string_body.hpp>
#include <boost/beast/http/write.hpp>
#include <boost/beast/websocket/rfc6455.hpp>

#include "async/report_failure.hpp"
#include "files/write_line.hpp"
#include "server/broadcast.hpp"
#include "server/connection.hpp"
#include "server/http_checks.hpp"
#include "server/settings_gate.hpp"

namespace plugin::server {
namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using asio::ip::tcp;

namespace {

// How long a new connection may take to send its HTTP request.
constexpr auto request_timeout = std::chrono::seconds(30);

// What every connection of one server shares.
struct Listener {
    host::HostLink link;
    std::shared_ptr<ClientRegistry> registry;
    shared::PluginState* state;
    std::uint16_t port;
    std::vector<std::string> allowed_origins;
    std::shared_ptr<SettingsGate> settings_loaded;
    std::chrono::steady_clock::duration settings_wait;
};

asio::awaitable<void> open_when_loaded(host::HostLink link, std::shared_ptr<SettingsGate> gate) {
    co_await link.global_settings_loaded();
    gate->open();
}

// Connections get strands of their own on the thread pool, not on the strand that may run the
// caller (the main task runs on one).
asio::any_io_executor pool_of(const asio::any_io_executor& ex) {
    if (auto* s = ex.target<asio::strand<asio::io_context::executor_type>>()) {
        return s->get_inner_executor();
    }
    if (auto* s = ex.target<asio::strand<asio::any_io_executor>>()) return s->get_inner_executor();
    return ex;
}

asio::awaitable<void> refuse(beast::tcp_stream& stream, http::status status, unsigned version) {
    http::response<http::string_body> res{status, version};
    res.set(http::field::content_type, "text/plain");
    if (status == http::status::upgrade_required) res.set(http::field::upgrade, "websocket");
    res.keep_alive(false);
    res.body() = std::string(http::obsolete_reason(status)) + "\n";
    res.prepare_payload();
    co_await http::async_write(stream, res, asio::as_tuple(asio::use_awaitable));
    beast::error_code ec;
    stream.socket().shutdown(tcp::socket::shutdown_send, ec);
}

// One accepted TCP connection: its HTTP request is either refused or upgraded and served.
asio::awaitable<void> serve_http(tcp::socket socket, std::shared_ptr<const Listener> listener) {
    beast::tcp_stream stream(std::move(socket));
    beast::flat_buffer buffer;
    http::request_parser<http::empty_body> parser;
    stream.expires_after(request_timeout);
    auto [ec, n] = co_await http::async_read_header(stream, buffer, parser,
                                                    asio::as_tuple(asio::use_awaitable));
    if (ec) co_return;
    const auto& request = parser.get();

    if (!websocket::is_upgrade(request)) {
        co_await refuse(stream, http::status::upgrade_required, request.version());
        co_return;
    }
    // A web page of another site must not drive the plugin, nor a rebound DNS name reach it.
    if (!host_allowed(request[http::field::host], listener->port) ||
        !origin_allowed(request, listener->allowed_origins)) {
        co_await refuse(stream, http::status::forbidden, request.version());
        co_return;
    }

    std::string client_id = client_id_from_target(request.target());
    if (auto refusal = client_id_refusal(client_id)) {
        co_await refuse(stream, *refusal, request.version());
        co_return;
    }

    stream.expires_never();
    WebSocket ws(std::move(stream));
    ws.set_option(websocket::stream_base::timeout::suggested(beast::role_type::server));
    ws.read_message_max(max_message_size);
    auto [aec] = co_await ws.async_accept(request, asio::as_tuple(asio::use_awaitable));
    if (aec) co_return;
    // Serving starts with the token lookup in the host's stored document. Should the host never
    // send it, the connection does not wait for good.
    const bool loaded = co_await listener->settings_loaded->wait(listener->settings_wait);
    if (!loaded) {
        co_await ws.async_close(websocket::close_code::try_again_later,
                                asio::as_tuple(asio::use_awaitable));
        co_return;
    }
    co_await serve_connection(std::move(ws), std::move(client_id), listener->registry,
                              listener->link, *listener->state);
}

}  // namespace

asio::awaitable<void> run_server(host::HostLink link,
                                 std::shared_ptr<host::CompanionQueue> requests,
                                 ServerConfig config, shared::PluginState& state) {
    const auto ex = co_await asio::this_coro::executor;
    const std::string address = "127.0.0.1:" + config.port_text;
    if (!config.port) {
        files::write_line(STDERR_FILENO, "error binding to " + address + ": not a port number");
        co_return;
    }

    tcp::acceptor acceptor(ex);
    const tcp::endpoint endpoint(asio::ip::address_v4::loopback(), *config.port);
    beast::error_code ec;
    acceptor.open(endpoint.protocol(), ec);
    if (!ec) acceptor.set_option(asio::socket_base::reuse_address(true), ec);
    if (!ec) acceptor.bind(endpoint, ec);
    if (!ec) acceptor.listen(asio::socket_base::max_listen_connections, ec);
    if (ec) {
        files::write_line(STDERR_FILENO, "error binding to " + address + ": " + ec.message());
        co_return;
    }

    const auto pool = pool_of(ex);
    auto registry = std::make_shared<ClientRegistry>();
    asio::co_spawn(asio::make_strand(pool), broadcast_requests(std::move(requests), registry),
                   async::report_failure("companion broadcast"));
    auto settings_loaded = std::make_shared<SettingsGate>();
    asio::co_spawn(pool, open_when_loaded(link, settings_loaded),
                   async::report_failure("companion settings wait"));
    auto listener = std::make_shared<const Listener>(
        Listener{std::move(link), registry, &state, *config.port, std::move(config.allowed_origins),
                 std::move(settings_loaded), config.settings_wait});

    for (;;) {
        auto [aec, socket] = co_await acceptor.async_accept(asio::make_strand(pool),
                                                            asio::as_tuple(asio::use_awaitable));
        if (aec == asio::error::operation_aborted) co_return;
        if (aec) {
            // A failed accept (a client gone already, descriptors exhausted) is retried shortly.
            asio::steady_timer pause(ex, std::chrono::milliseconds(50));
            auto [wec] = co_await pause.async_wait(asio::as_tuple(asio::use_awaitable));
            if (wec) co_return;
            continue;
        }
        auto strand = socket.get_executor();
        asio::co_spawn(strand, serve_http(std::move(socket), listener),
                       async::report_failure("companion connection"));
    }
}

asio::awaitable<void> start_server(host::HostLink link,
                                   std::shared_ptr<host::CompanionQueue> requests,
                                   shared::PluginState& state) {
    co_await run_server(std::move(link), std::move(requests), config_from_environment(), state);
}

}  // namespace plugin::server
