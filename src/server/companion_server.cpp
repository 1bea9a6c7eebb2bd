#include "server/companion_server.hpp"

#include <unistd.h>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "async/report_failure.hpp"
#include "files/write_line.hpp"
#include "platform/listen_socket.hpp"
#include "server/broadcast.hpp"
#include "server/http_session.hpp"

namespace plugin::server {
namespace asio = boost::asio;
namespace beast = boost::beast;
using asio::ip::tcp;

namespace {

// Opens `acceptor` listening on `endpoint`; the error when it cannot, the acceptor closed again.
beast::error_code listen_on(tcp::acceptor& acceptor, const tcp::endpoint& endpoint) {
    beast::error_code ec;
    acceptor.open(endpoint.protocol(), ec);
    if (!ec) platform::prepare_listener(acceptor, ec);
    if (!ec) acceptor.bind(endpoint, ec);
    if (!ec) acceptor.listen(asio::socket_base::max_listen_connections, ec);
    if (ec) {
        beast::error_code ignored;
        acceptor.close(ignored);
    }
    return ec;
}

}  // namespace

asio::awaitable<void> run_server(host::HostLink link, host::WebAppLink web_app, ServerConfig config,
                                 shared::PluginState& state, asio::any_io_executor pool) {
    const auto ex = co_await asio::this_coro::executor;
    const std::string address = "127.0.0.1:" + config.port_text;
    if (!config.port) {
        files::write_line(STDERR_FILENO, "error binding to " + address + ": not a port number");
        co_return;
    }

    // A port held by another program (a second copy of the plugin under another host, for
    // one) does not end the process, which would leave the keys blank on a host that does not
    // start it again: the host link goes on, and the server tries again until the port frees.
    tcp::acceptor acceptor(ex);
    const tcp::endpoint endpoint(asio::ip::address_v4::loopback(), *config.port);
    bool taken = false;
    while (auto ec = listen_on(acceptor, endpoint)) {
        if (!taken) {
            files::write_line(STDERR_FILENO, "error binding to " + address + ": " + ec.message());
            taken = true;
            co_await web_app.port_taken(*config.port);
        }
        asio::steady_timer pause(ex, config.bind_retry);
        auto [wec] = co_await pause.async_wait(asio::as_tuple(asio::use_awaitable));
        if (wec) co_return;
    }
    if (taken) {
        files::write_line(STDERR_FILENO, "listening on " + address + " now");
        co_await web_app.port_taken(std::nullopt);
    }

    // Connections get strands of their own on the pool, not on the strand that runs this.
    auto registry = std::make_shared<ClientRegistry>();
    asio::co_spawn(asio::make_strand(pool), broadcast_requests(web_app, registry),
                   async::report_failure("companion broadcast"));
    auto listener = std::make_shared<const Listener>(
        Listener{std::move(link), std::move(web_app), registry, &state, *config.port,
                 std::move(config.allowed_origins), config.settings_wait});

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
        asio::co_spawn(strand, serve_http(beast::tcp_stream(std::move(socket)), listener),
                       async::report_failure("companion connection"));
    }
}

}  // namespace plugin::server
