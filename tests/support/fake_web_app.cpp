/*
 * Plays a web-app client that opens a WebSocket to a server on loopback, and gives tests a free
 * port and the status of a plain HTTP request. connect() blocks the test thread while
 * connect_once() runs on the strand, and its number decides what follows: 0 means try again, 101
 * means connected, and another status is a refusal. Once connected, opened() hands the socket to
 * the base class. The two free functions use an io_context of their own and need no client.
 */
#include "support/fake_web_app.hpp"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/use_future.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/empty_body.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/string_body.hpp>
#include <boost/beast/http/write.hpp>
#include <boost/beast/websocket/stream.hpp>
#include <mutex>
#include <random>
#include <thread>

namespace plugin::test {
namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using asio::ip::tcp;

FakeWebApp::FakeWebApp(unsigned short port, WebAppOptions options)
    : port_(port), options_(std::move(options)) {}

FakeWebApp::~FakeWebApp() {
    stop();
}

asio::awaitable<int> FakeWebApp::connect_once() {
    tcp::socket tcp_socket(strand());
    auto [cec] =
        co_await tcp_socket.async_connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), port_),
                                          asio::as_tuple(asio::use_awaitable));
    if (cec) co_return 0;
    Socket socket(std::move(tcp_socket));
    if (options_.origin) {
        // Without the option the handshake carries no Origin header at all.
        socket.set_option(websocket::stream_base::decorator(
            [origin = *options_.origin](websocket::request_type& req) {
                req.set(http::field::origin, origin);
            }));
    }
    const std::string host = options_.host.value_or("127.0.0.1:" + std::to_string(port_));
    websocket::response_type response;
    // A fresh response says 200. Set to unknown, which is 0, it makes a connection that breaks
    // before an answer count as "try again" and not as a refusal.
    response.result(http::status::unknown);
    auto [hec] = co_await socket.async_handshake(response, host, options_.path,
                                                 asio::as_tuple(asio::use_awaitable));
    if (hec) co_return static_cast<int>(response.result_int());
    opened(std::move(socket));
    co_return 101;
}

bool FakeWebApp::connect(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        auto status = asio::co_spawn(strand(), connect_once(), asio::use_future).get();
        if (status == 101) return true;
        if (status != 0) {
            // A server has answered, so trying again is pointless; the status is kept for
            // refused_status().
            refused_ = status;
            return false;
        }
        // Checked after the attempt, so even a timeout of 0 makes one. An attempt under way is not
        // cut short by the deadline.
        if (std::chrono::steady_clock::now() >= deadline) return false;
        // Nothing listens yet: the plugin starts its server after connecting to the host.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

int FakeWebApp::refused_status() const {
    return refused_;
}

unsigned short free_port() {
    // Below the system's range for port 0 (Linux: 32768 to 60999), from which every listener
    // bound to port 0 and every connection's own end takes its port: a port the system gave out
    // and took back a moment ago was soon given to the next test's fake host, and the plugin
    // meant to listen on it found it taken. Tried at random, the first one that binds is free.
    static std::mt19937 pick{std::random_device{}()};
    // The generator is shared by all calls and is not thread-safe by itself.
    static std::mutex pick_mutex;
    asio::io_context io;
    for (int tries = 0; tries < 200; ++tries) {
        unsigned short port;
        {
            std::lock_guard lock(pick_mutex);
            port =
                static_cast<unsigned short>(std::uniform_int_distribution<int>(20000, 32767)(pick));
        }
        tcp::acceptor acceptor(io);
        boost::system::error_code ec;
        acceptor.open(tcp::v4(), ec);
        // The probe binds but does not listen, and it closes on return, so the caller can bind the
        // port itself.
        if (!ec) acceptor.bind(tcp::endpoint(asio::ip::make_address("127.0.0.1"), port), ec);
        if (!ec) return port;
    }
    // After 200 failed tries the system chooses after all. This constructor throws if it fails, so
    // no invalid port is returned.
    tcp::acceptor acceptor(io, tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0));
    return acceptor.local_endpoint().port();
}

namespace {

asio::awaitable<int> request_status(unsigned short port, http::verb method, std::string target) {
    beast::tcp_stream stream(co_await asio::this_coro::executor);
    // One limit for connect, write and read together. When it expires, the pending step ends with
    // an error and the result is 0.
    stream.expires_after(std::chrono::seconds(10));
    auto [cec] =
        co_await stream.async_connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), port),
                                      asio::as_tuple(asio::use_awaitable));
    if (cec) co_return 0;
    http::request<http::string_body> req{method, target, 11};
    req.set(http::field::host, "127.0.0.1:" + std::to_string(port));
    // Sets the length headers that fit the body; a POST, whose body is empty here, gets a
    // Content-Length of 0.
    req.prepare_payload();
    auto [wec, written] =
        co_await http::async_write(stream, req, asio::as_tuple(asio::use_awaitable));
    if (wec) co_return 0;
    beast::flat_buffer buffer;
    http::response<http::string_body> res;
    auto [rec, read] =
        co_await http::async_read(stream, buffer, res, asio::as_tuple(asio::use_awaitable));
    if (rec) co_return 0;
    co_return static_cast<int>(res.result_int());
}

}  // namespace

int http_status(unsigned short port, std::string_view method, std::string_view target) {
    asio::io_context io;
    auto status =
        asio::co_spawn(io, request_status(port, http::string_to_verb(method), std::string(target)),
                       asio::use_future);
    // The request runs inside run(), on this thread. Calling get() first would block for ever, as
    // nothing else drives this context.
    io.run();
    return status.get();
}

}  // namespace plugin::test
