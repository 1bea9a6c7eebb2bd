#include "support/fake_web_app.hpp"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/use_future.hpp>
#include <boost/beast/core/buffers_to_string.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/empty_body.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/string_body.hpp>
#include <boost/beast/http/write.hpp>
#include <boost/beast/websocket/stream.hpp>
#include <boost/json/serialize.hpp>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace plugin::test {
namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using asio::ip::tcp;

struct FakeWebApp::Impl {
    Impl(unsigned short p, WebAppOptions o) : port(p), options(std::move(o)) {}

    const unsigned short port;
    const WebAppOptions options;
    asio::io_context io;
    asio::strand<asio::io_context::executor_type> strand{io.get_executor()};
    std::optional<websocket::stream<beast::tcp_stream>> socket;  // strand
    struct Outgoing {
        std::string data;
        bool binary;
    };
    std::deque<Outgoing> outgoing;  // strand
    bool writing = false;           // strand
    bool reading = false;           // strand
    bool paused = false;            // strand
    std::thread thread;

    mutable std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::string> received;  // mutex
    std::size_t taken = 0;              // mutex
    bool open = false;                  // mutex
    bool ended = false;                 // mutex

    // Connects once; the HTTP status of a refusal, 101 on success, 0 when nothing answered.
    asio::awaitable<int> connect_once() {
        tcp::socket tcp_socket(strand);
        auto [cec] = co_await tcp_socket.async_connect(
            tcp::endpoint(asio::ip::make_address("127.0.0.1"), port),
            asio::as_tuple(asio::use_awaitable));
        if (cec) co_return 0;
        socket.emplace(std::move(tcp_socket));
        if (options.origin) {
            socket->set_option(websocket::stream_base::decorator(
                [origin = *options.origin](websocket::request_type& req) {
                    req.set(http::field::origin, origin);
                }));
        }
        const std::string host = options.host.value_or("127.0.0.1:" + std::to_string(port));
        websocket::response_type response;
        response.result(http::status::unknown);
        auto [hec] = co_await socket->async_handshake(response, host, options.path,
                                                      asio::as_tuple(asio::use_awaitable));
        if (hec) {
            socket.reset();
            co_return static_cast<int>(response.result_int());
        }
        socket->text(true);
        {
            std::lock_guard lock(mutex);
            open = true;
        }
        changed.notify_all();
        reading = true;
        asio::co_spawn(strand, read_all(), asio::detached);
        co_return 101;
    }

    asio::awaitable<void> read_all() {
        beast::flat_buffer buffer;
        for (;;) {
            if (paused) {
                reading = false;
                co_return;
            }
            auto [ec, n] = co_await socket->async_read(buffer, asio::as_tuple(asio::use_awaitable));
            if (ec) break;
            if (socket->got_text()) {
                std::lock_guard lock(mutex);
                received.push_back(beast::buffers_to_string(buffer.data()));
            }
            buffer.consume(buffer.size());
            changed.notify_all();
        }
        reading = false;
        {
            std::lock_guard lock(mutex);
            open = false;
            ended = true;
        }
        changed.notify_all();
    }

    asio::awaitable<void> write_all() {
        writing = true;
        while (!outgoing.empty() && socket) {
            Outgoing frame = std::move(outgoing.front());
            outgoing.pop_front();
            socket->binary(frame.binary);
            auto [ec, n] = co_await socket->async_write(asio::buffer(frame.data),
                                                        asio::as_tuple(asio::use_awaitable));
            if (ec) break;
        }
        writing = false;
    }

    void queue(std::string data, bool binary) {
        asio::post(strand, [this, data = std::move(data), binary]() mutable {
            outgoing.push_back({std::move(data), binary});
            if (!writing) asio::co_spawn(strand, write_all(), asio::detached);
        });
    }
};

FakeWebApp::FakeWebApp(unsigned short port, WebAppOptions options)
    : impl_(std::make_shared<Impl>(port, std::move(options))) {
    impl_->thread = std::thread([impl = impl_.get()] {
        auto work = asio::make_work_guard(impl->io);
        impl->io.run();
    });
}

FakeWebApp::~FakeWebApp() {
    impl_->io.stop();
    impl_->thread.join();
}

bool FakeWebApp::connect(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        auto status = asio::co_spawn(impl_->strand, impl_->connect_once(), asio::use_future).get();
        if (status == 101) return true;
        if (status != 0) {
            refused_ = status;
            return false;
        }
        if (std::chrono::steady_clock::now() >= deadline) return false;
        // Nothing listens yet: the plugin starts its server after connecting to the host.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

int FakeWebApp::refused_status() const {
    return refused_;
}

void FakeWebApp::send(std::string text) {
    impl_->queue(std::move(text), false);
}

void FakeWebApp::send_message(const boost::json::value& message) {
    send(boost::json::serialize(message));
}

void FakeWebApp::send_binary(std::string bytes) {
    impl_->queue(std::move(bytes), true);
}

void FakeWebApp::close() {
    asio::co_spawn(
        impl_->strand,
        [impl = impl_.get()]() -> asio::awaitable<void> {
            if (impl->socket && impl->socket->is_open()) {
                co_await impl->socket->async_close(websocket::close_code::normal,
                                                   asio::as_tuple(asio::use_awaitable));
            }
        },
        asio::use_future)
        .wait_for(std::chrono::seconds(5));
    wait_closed(std::chrono::seconds(5));
}

bool FakeWebApp::wait_sent(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        // Sends are queued on the strand in order, so this check comes after every earlier one.
        const bool idle = asio::post(impl_->strand, asio::use_future([impl = impl_.get()] {
                                         return impl->outgoing.empty() && !impl->writing;
                                     }))
                              .get();
        if (idle) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

void FakeWebApp::stop_reading() {
    asio::post(impl_->strand, asio::use_future([impl = impl_.get()] { impl->paused = true; }))
        .get();
}

void FakeWebApp::resume_reading() {
    asio::post(impl_->strand, asio::use_future([impl = impl_.get()] {
                   impl->paused = false;
                   if (!impl->reading && impl->socket) {
                       impl->reading = true;
                       asio::co_spawn(impl->strand, impl->read_all(), asio::detached);
                   }
               }))
        .get();
}

std::optional<std::string> FakeWebApp::next_frame(std::chrono::milliseconds timeout) {
    std::unique_lock lock(impl_->mutex);
    if (!impl_->changed.wait_for(lock, timeout,
                                 [&] { return impl_->taken < impl_->received.size(); })) {
        return std::nullopt;
    }
    return impl_->received[impl_->taken++];
}

std::size_t FakeWebApp::received_count() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->received.size();
}

bool FakeWebApp::wait_received(std::size_t count, std::chrono::milliseconds timeout) {
    std::unique_lock lock(impl_->mutex);
    return impl_->changed.wait_for(lock, timeout, [&] { return impl_->received.size() >= count; });
}

bool FakeWebApp::wait_closed(std::chrono::milliseconds timeout) {
    std::unique_lock lock(impl_->mutex);
    return impl_->changed.wait_for(lock, timeout, [&] { return impl_->ended; });
}

bool FakeWebApp::is_open() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->open;
}

unsigned short free_port() {
    asio::io_context io;
    tcp::acceptor acceptor(io, tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0));
    return acceptor.local_endpoint().port();
}

namespace {

asio::awaitable<int> request_status(unsigned short port, http::verb method, std::string target) {
    beast::tcp_stream stream(co_await asio::this_coro::executor);
    stream.expires_after(std::chrono::seconds(10));
    auto [cec] =
        co_await stream.async_connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), port),
                                      asio::as_tuple(asio::use_awaitable));
    if (cec) co_return 0;
    http::request<http::string_body> req{method, target, 11};
    req.set(http::field::host, "127.0.0.1:" + std::to_string(port));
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
    io.run();
    return status.get();
}

}  // namespace plugin::test
