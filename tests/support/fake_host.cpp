#include "support/fake_host.hpp"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core/buffers_to_string.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/websocket/stream.hpp>
#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>
#include <condition_variable>
#include <deque>
#include <future>
#include <mutex>
#include <thread>

namespace plugin::test {
namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
namespace json = boost::json;
using asio::ip::tcp;

struct FakeHost::Impl {
    asio::io_context io;
    asio::strand<asio::io_context::executor_type> strand{io.get_executor()};
    tcp::acceptor acceptor{strand, tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0)};
    std::optional<websocket::stream<beast::tcp_stream>> socket;  // strand
    std::deque<std::string> outgoing;                            // strand
    bool writing = false;                                        // strand
    std::thread thread;

    mutable std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::string> received;  // mutex
    std::size_t taken = 0;              // mutex
    bool connected = false;             // mutex
    bool ended = false;                 // mutex
    bool paused = false;                // mutex

    // The host's store of the global settings (strand).
    bool keeping = false;
    json::object stored;
    std::chrono::milliseconds answer_delay{};
    std::size_t writes = 0;
    std::size_t unanswered = 0;  // getGlobalSettings received before keep_global_settings
    mutable std::mutex stored_mutex;
    json::object stored_copy;     // stored_mutex
    std::size_t writes_copy = 0;  // stored_mutex

    bool is_paused() {
        std::lock_guard lock(mutex);
        return paused;
    }

    void publish_store() {
        std::lock_guard lock(stored_mutex);
        stored_copy = stored;
        writes_copy = writes;
    }

    // Sends `frame` after `delay`, in order with earlier sends of the same delay.
    void send_later(std::string frame, std::chrono::milliseconds delay) {
        if (delay.count() <= 0) {
            queue_send(std::move(frame));
            return;
        }
        auto timer = std::make_shared<asio::steady_timer>(strand, delay);
        timer->async_wait([this, timer, frame = std::move(frame)](
                              boost::system::error_code) mutable { queue_send(std::move(frame)); });
    }

    void queue_send(std::string frame) {
        outgoing.push_back(std::move(frame));
        if (!writing) asio::co_spawn(strand, write_all(), asio::detached);
    }

    std::string global_answer() const {
        return json::serialize(json::object{{"event", "didReceiveGlobalSettings"},
                                            {"payload", json::object{{"settings", stored}}}});
    }

    // The store's part of a received frame.
    void take(const std::string& text) {
        if (text.find("GlobalSettings") == std::string::npos) return;
        boost::system::error_code ec;
        json::value v = json::parse(text, ec);
        const json::object* o = ec ? nullptr : v.if_object();
        const json::value* event = o ? o->if_contains("event") : nullptr;
        if (!event || !event->is_string()) return;
        if (event->get_string() == "getGlobalSettings") {
            if (!keeping) {
                ++unanswered;
                return;
            }
            send_later(global_answer(), answer_delay);
        } else if (event->get_string() == "setGlobalSettings" && keeping) {
            const json::value* payload = o->if_contains("payload");
            if (payload && payload->is_object()) stored = payload->get_object();
            ++writes;
            publish_store();
        }
    }

    asio::awaitable<void> serve() {
        auto [aec, tcp_socket] =
            co_await acceptor.async_accept(asio::as_tuple(asio::use_awaitable));
        if (aec) co_return;
        socket.emplace(std::move(tcp_socket));
        auto [hec] = co_await socket->async_accept(asio::as_tuple(asio::use_awaitable));
        if (hec) co_return;
        socket->text(true);
        {
            std::lock_guard lock(mutex);
            connected = true;
        }
        changed.notify_all();
        beast::flat_buffer buffer;
        asio::steady_timer pause_timer(strand);
        for (;;) {
            while (is_paused()) {
                pause_timer.expires_after(std::chrono::milliseconds(5));
                co_await pause_timer.async_wait(asio::as_tuple(asio::use_awaitable));
            }
            auto [ec, n] = co_await socket->async_read(buffer, asio::as_tuple(asio::use_awaitable));
            if (ec) break;
            std::string text = beast::buffers_to_string(buffer.data());
            buffer.consume(n);
            take(text);
            {
                std::lock_guard lock(mutex);
                received.push_back(std::move(text));
            }
            changed.notify_all();
        }
        {
            std::lock_guard lock(mutex);
            ended = true;
        }
        changed.notify_all();
    }

    asio::awaitable<void> write_all() {
        writing = true;
        while (!outgoing.empty() && socket) {
            std::string frame = std::move(outgoing.front());
            outgoing.pop_front();
            auto [ec, n] = co_await socket->async_write(asio::buffer(frame),
                                                        asio::as_tuple(asio::use_awaitable));
            if (ec) break;
        }
        writing = false;
    }
};

FakeHost::FakeHost() : impl_(std::make_unique<Impl>()) {
    asio::co_spawn(impl_->strand, impl_->serve(), asio::detached);
    impl_->thread = std::thread([this] { impl_->io.run(); });
}

FakeHost::~FakeHost() {
    impl_->io.stop();
    impl_->thread.join();
}

unsigned short FakeHost::port() const {
    return impl_->acceptor.local_endpoint().port();
}

bool FakeHost::wait_connected(std::chrono::milliseconds timeout) {
    std::unique_lock lock(impl_->mutex);
    return impl_->changed.wait_for(lock, timeout, [&] { return impl_->connected; });
}

void FakeHost::send(std::string text) {
    asio::post(impl_->strand, [impl = impl_.get(), text = std::move(text)]() mutable {
        impl->outgoing.push_back(std::move(text));
        if (!impl->writing) asio::co_spawn(impl->strand, impl->write_all(), asio::detached);
    });
}

void FakeHost::send(const json::value& frame) {
    send(json::serialize(frame));
}

void FakeHost::close() {
    std::promise<void> done;
    auto finished = done.get_future();
    asio::co_spawn(
        impl_->strand,
        [impl = impl_.get()]() -> asio::awaitable<void> {
            if (impl->socket) {
                co_await impl->socket->async_close(websocket::close_code::normal,
                                                   asio::as_tuple(asio::use_awaitable));
            }
        },
        [&](std::exception_ptr) { done.set_value(); });
    finished.wait_for(std::chrono::seconds(5));
}

bool FakeHost::disconnected() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->ended;
}

std::optional<std::string> FakeHost::next_frame(std::chrono::milliseconds timeout) {
    std::unique_lock lock(impl_->mutex);
    if (!impl_->changed.wait_for(lock, timeout,
                                 [&] { return impl_->taken < impl_->received.size(); })) {
        return std::nullopt;
    }
    return impl_->received[impl_->taken++];
}

std::optional<json::value> FakeHost::wait_for(const std::function<bool(const json::value&)>& match,
                                              std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() < 0) return std::nullopt;
        auto text = next_frame(left);
        if (!text) return std::nullopt;
        boost::system::error_code ec;
        json::value v = json::parse(*text, ec);
        if (!ec && match(v)) return v;
    }
}

std::optional<json::value> FakeHost::wait_for_event(std::string_view event,
                                                    std::optional<std::string_view> context,
                                                    std::chrono::milliseconds timeout) {
    return wait_for(
        [&](const json::value& v) {
            const json::object* o = v.if_object();
            if (!o) return false;
            const json::value* e = o->if_contains("event");
            if (!e || !e->is_string() || e->get_string() != event) return false;
            if (!context) return true;
            const json::value* c = o->if_contains("context");
            return c && c->is_string() && c->get_string() == *context;
        },
        timeout);
}

std::vector<std::string> FakeHost::frames() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->received;
}

void FakeHost::keep_global_settings(json::object stored, std::chrono::milliseconds answer_delay) {
    std::promise<void> done;
    auto set = done.get_future();
    asio::post(impl_->strand,
               [impl = impl_.get(), stored = std::move(stored), answer_delay, &done]() mutable {
                   impl->keeping = true;
                   impl->stored = std::move(stored);
                   impl->answer_delay = answer_delay;
                   impl->publish_store();
                   for (; impl->unanswered > 0; --impl->unanswered) {
                       impl->send_later(impl->global_answer(), answer_delay);
                   }
                   done.set_value();
               });
    set.wait();
}

json::object FakeHost::stored_global_settings() const {
    std::lock_guard lock(impl_->stored_mutex);
    return impl_->stored_copy;
}

std::size_t FakeHost::global_writes() const {
    std::lock_guard lock(impl_->stored_mutex);
    return impl_->writes_copy;
}

void FakeHost::pause_reading() {
    std::lock_guard lock(impl_->mutex);
    impl_->paused = true;
}

void FakeHost::resume_reading() {
    std::lock_guard lock(impl_->mutex);
    impl_->paused = false;
}

namespace host_event {

namespace {
json::value keyed(std::string_view event, std::string_view action, std::string_view context,
                  json::value payload) {
    return json::object{{"event", event},
                        {"action", action},
                        {"context", context},
                        {"device", "DEVICE1"},
                        {"payload", std::move(payload)}};
}
}  // namespace

json::value will_appear(std::string_view action, std::string_view context, json::value settings) {
    return keyed("willAppear", action, context,
                 json::object{{"settings", std::move(settings)},
                              {"coordinates", json::object{{"column", 0}, {"row", 0}}},
                              {"isInMultiAction", false}});
}

json::value will_disappear(std::string_view action, std::string_view context) {
    return keyed("willDisappear", action, context, json::object{{"settings", json::object{}}});
}

json::value key_down(std::string_view action, std::string_view context) {
    return keyed("keyDown", action, context, json::object{{"settings", json::object{}}});
}

json::value key_up(std::string_view action, std::string_view context) {
    return keyed("keyUp", action, context, json::object{{"settings", json::object{}}});
}

json::value did_receive_settings(std::string_view action, std::string_view context,
                                 json::value settings) {
    return keyed("didReceiveSettings", action, context,
                 json::object{{"settings", std::move(settings)}});
}

json::value did_receive_global_settings(json::value settings) {
    return json::object{{"event", "didReceiveGlobalSettings"},
                        {"payload", json::object{{"settings", std::move(settings)}}}};
}

json::value send_to_plugin(std::string_view action, std::string_view context, json::value payload) {
    return json::object{
        {"event", "sendToPlugin"}, {"action", action}, {"context", context}, {"payload", payload}};
}

}  // namespace host_event

}  // namespace plugin::test
