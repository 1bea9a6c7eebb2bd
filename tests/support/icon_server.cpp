/*
 * Runs a small HTTPS server on one background thread, with a coroutine that accepts and one more
 * for each connection. A connection goes through the TLS handshake, one request, the choice of an
 * answer and a response that can be delayed, stalled or cut short. Since a single thread runs the
 * io_context, the coroutines don't race with each other; the mutex is for the routes and counters
 * they share with the test's threads. Everything is set up before the thread starts, and stopping
 * is handed to that thread and then waited for.
 */
#include "support/icon_server.hpp"

#include <algorithm>
#include <array>
#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/ssl/context.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/status.hpp>
#include <boost/beast/http/string_body.hpp>
#include <boost/beast/ssl/ssl_stream.hpp>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>

#include "support/fail_on_exception.hpp"

namespace plugin::test {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace ssl = asio::ssl;
using tcp = asio::ip::tcp;

namespace detail {

// Member order matters for the end: the io_context goes before the rest, destroying the
// coroutine frames of connections still open, which use the TLS context.
struct IconServerState {
    // Guards the routes and the three counters below it. `files`, `port` and `tls` need no lock:
    // the constructor fills them before the thread starts.
    mutable std::mutex mutex;
    std::map<std::string, IconRoute> routes;
    std::map<std::string, std::size_t> counts;
    std::size_t connections = 0;
    std::size_t requests = 0;

    std::filesystem::path files;
    unsigned short port = 0;
    ssl::context tls{ssl::context::tls_server};
    std::once_flag stopped;
    asio::io_context io;
    // Built on `io`, so it must stay declared after it, to be constructed later and destroyed
    // earlier.
    tcp::acceptor acceptor{io};
    std::thread thread;
};

}  // namespace detail

using detail::IconServerState;

namespace {

// Errors come back as the first element of a tuple instead of being thrown, so a client that hangs
// up just ends its coroutine.
constexpr auto use_tuple = asio::as_tuple(asio::use_awaitable);
constexpr std::size_t chunk_size = 64 * 1024;

// The content of the file that a request path names under `root`, or nothing when there is no such
// regular file. The path is used as sent, without percent-decoding.
std::optional<std::string> read_served_file(const std::filesystem::path& root,
                                            std::string_view path) {
    if (root.empty() || path.find('\0') != std::string_view::npos) return std::nullopt;
    // Drops the leading slash: joining `root` with an absolute "/a.png" would discard `root` and
    // yield "/a.png" itself.
    const std::filesystem::path relative = std::filesystem::path(path).relative_path();
    for (const auto& part : relative) {
        if (part == "..") return std::nullopt;
    }
    const auto file = root / relative;
    // With an error code the check below returns false for a path it can't examine, where the
    // other overload would throw.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) return std::nullopt;
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Counts the request and picks its answer. Counting uses the full target, so "/a.png?v=2" is not
// counted under "/a.png" even when the route of "/a.png" answers it. The route is returned as a
// copy made under the lock, so set_route may replace it while the response is still being sent.
IconRoute answer_for(IconServerState& state, const std::string& target) {
    const std::string path = target.substr(0, target.find('?'));
    {
        std::lock_guard lock(state.mutex);
        ++state.requests;
        ++state.counts[target];
        if (auto it = state.routes.find(target); it != state.routes.end()) return it->second;
        if (auto it = state.routes.find(path); it != state.routes.end()) return it->second;
    }
    // Reached with the lock released, so reading a file doesn't hold up threads that set routes or
    // read counters.
    if (auto content = read_served_file(state.files, path)) return IconRoute::ok(*content);
    return IconRoute::answer(404, "not found");
}

// `body_size` is the length of the whole body even when the route cuts it, so the client is
// promised more bytes than it gets and can notice the loss.
std::string response_head(const IconRoute& route, std::size_t body_size) {
    std::string head = "HTTP/1.1 " + std::to_string(route.status) + " " +
                       std::string(http::obsolete_reason(http::int_to_status(route.status))) +
                       "\r\nServer: vorn-test-icon-server\r\nConnection: close\r\n";
    if (!route.location.empty()) head += "Location: " + route.location + "\r\n";
    if (route.chunked) {
        head += "Transfer-Encoding: chunked\r\n";
    } else {
        head += "Content-Length: " + std::to_string(body_size) + "\r\n";
    }
    return head + "\r\n";
}

// One chunk in HTTP/1.1 framing, its size in hexadecimal: 65536 bytes are preceded by "10000".
std::string chunk(std::string_view data) {
    char size[32];
    const int n = std::snprintf(size, sizeof size, "%zx\r\n", data.size());
    std::string out(size, static_cast<std::size_t>(n));
    out.append(data).append("\r\n");
    return out;
}

asio::awaitable<void> pause(std::chrono::milliseconds duration) {
    if (duration.count() <= 0) co_return;
    asio::steady_timer timer(co_await asio::this_coro::executor, duration);
    co_await timer.async_wait(use_tuple);
}

// The bytes of the response after its head: the body, or its chunks and the last chunk.
std::string encode_body(const IconRoute& route, std::string_view body) {
    if (!route.chunked) return std::string(body);
    std::string out;
    // A body of 150000 bytes becomes chunks of 65536, 65536 and 18928. An empty body skips the
    // loop and leaves just the last chunk.
    for (std::size_t at = 0; at < body.size(); at += chunk_size) {
        out += chunk(body.substr(at, chunk_size));
    }
    return out + "0\r\n\r\n";
}

// Handles one connection from handshake to close. The plain `state` pointer stays valid because
// the io_context that owns this coroutine is itself part of the state.
asio::awaitable<void> serve(IconServerState* state, tcp::socket socket) {
    beast::ssl_stream<beast::tcp_stream> stream(std::move(socket), state->tls);
    auto& lowest = beast::get_lowest_layer(stream);
    // One deadline for the handshake and the request together; when it passes, the pending
    // operation fails and the coroutine ends.
    lowest.expires_after(std::chrono::seconds(30));
    auto [handshake_ec] = co_await stream.async_handshake(ssl::stream_base::server, use_tuple);
    if (handshake_ec) co_return;
    beast::flat_buffer buffer;
    http::request<http::string_body> request;
    auto [read_ec, read] = co_await http::async_read(stream, buffer, request, use_tuple);
    if (read_ec) co_return;
    const IconRoute route = answer_for(*state, std::string(request.target()));

    // The deadline would otherwise keep running through the delay and the stall, and a long one
    // would make the write fail.
    lowest.expires_never();
    co_await pause(route.delay);
    const std::string body = route.huge_body ? std::string(route.huge_body, 'x') : route.body;
    const std::string head = response_head(route, body.size());
    const std::size_t body_start = head.size();
    const std::string response = head + encode_body(route, body);
    // Everything up to `first` goes out at once; the rest after the stall, if any.
    std::size_t first = response.size();
    // Counted from the end of the head, in bytes as sent: with a head of 120 bytes, a cut after 10
    // sends 130. A cut beyond the end sends the whole response.
    if (route.cut_body) first = std::min(body_start + *route.cut_body, response.size());
    if (route.stall.count() > 0) first = body_start + (response.size() - body_start) / 2;

    auto [ec, n] =
        co_await asio::async_write(stream, asio::buffer(response.data(), first), use_tuple);
    if (ec) co_return;
    if (route.cut_body) {
        boost::system::error_code ignored;
        // Ends the TCP stream beneath TLS without a close_notify, so the client sees a truncated
        // stream and not an orderly end. An error here only means that the connection is already
        // gone.
        lowest.socket().shutdown(tcp::socket::shutdown_both, ignored);
        co_return;
    }
    if (first < response.size()) {
        co_await pause(route.stall);
        auto [rest_ec, rest] = co_await asio::async_write(
            stream, asio::buffer(response.data() + first, response.size() - first), use_tuple);
        if (rest_ec) co_return;
    }
    // Bounds the wait for the client's own TLS close, which some clients never send.
    lowest.expires_after(std::chrono::seconds(5));
    co_await stream.async_shutdown(use_tuple);
}

asio::awaitable<void> accept_loop(IconServerState* state) {
    for (;;) {
        auto [ec, socket] = co_await state->acceptor.async_accept(use_tuple);
        // Closing the acceptor in stop() ends the pending accept with an error and so ends this
        // loop.
        if (ec) co_return;
        {
            // Counted before the handshake: a client that rejects the certificate adds a
            // connection but no request.
            std::lock_guard lock(state->mutex);
            ++state->connections;
        }
        // A coroutine of its own for the connection, so a delayed or stalled answer doesn't keep
        // others from being accepted.
        asio::co_spawn(state->io, serve(state, std::move(socket)),
                       fail_on_exception("the icon host's connection"));
    }
}

}  // namespace

IconServer::IconServer(const TestCa& ca, IconServerOptions options)
    : state_(std::make_unique<IconServerState>()) {
    const auto issued = ca.issue(options.dns_names, options.ip_addresses);
    state_->tls.use_certificate_chain(asio::buffer(issued.certificate_pem));
    state_->tls.use_private_key(asio::buffer(issued.private_key_pem), ssl::context::pem);
    state_->files = options.files;

    const tcp::endpoint endpoint(asio::ip::make_address("127.0.0.1"), options.port);
    state_->acceptor.open(endpoint.protocol());
    state_->acceptor.set_option(tcp::acceptor::reuse_address(true));
    state_->acceptor.bind(endpoint);
    state_->acceptor.listen();
    // Read back after binding, since port 0 lets the system choose. The socket already listens
    // here, so clients can connect as soon as the constructor returns.
    state_->port = state_->acceptor.local_endpoint().port();

    // Spawned before the thread starts, because run() returns at once when the io_context has no
    // work.
    asio::co_spawn(state_->io, accept_loop(state_.get()),
                   fail_on_exception("the icon host's accept"));
    state_->thread = std::thread([state = state_.get()] { state->io.run(); });
}

IconServer::~IconServer() {
    stop();
}

void IconServer::stop() {
    // A second caller, such as the destructor after an explicit stop(), does nothing; one that
    // arrives during the first call waits for it to finish.
    std::call_once(state_->stopped, [this] {
        // Posted because the acceptor may not be used from two threads at once, and the server's
        // thread has an accept pending on it.
        asio::post(state_->io, [state = state_.get()] {
            boost::system::error_code ignored;
            state->acceptor.close(ignored);
            state->io.stop();
        });
        if (state_->thread.joinable()) state_->thread.join();
    });
}

void IconServer::set_route(const std::string& target, IconRoute route) {
    std::lock_guard lock(state_->mutex);
    state_->routes[target] = std::move(route);
}

unsigned short IconServer::port() const {
    // Needs no lock: the port doesn't change after construction.
    return state_->port;
}

std::string IconServer::base_url() const {
    return "https://localhost:" + std::to_string(port());
}

std::string IconServer::url(const std::string& target) const {
    return base_url() + target;
}

std::size_t IconServer::connections() const {
    std::lock_guard lock(state_->mutex);
    return state_->connections;
}

std::size_t IconServer::requests() const {
    std::lock_guard lock(state_->mutex);
    return state_->requests;
}

std::size_t IconServer::requests(const std::string& target) const {
    std::lock_guard lock(state_->mutex);
    auto it = state_->counts.find(target);
    return it == state_->counts.end() ? 0 : it->second;
}

}  // namespace plugin::test
