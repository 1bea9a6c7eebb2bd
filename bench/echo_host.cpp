/*
 * Runs the host's side of the WebSocket connection on one I/O thread and lets other threads send,
 * look and wait. serve accepts a single connection and hands each frame to take, which updates the
 * counts and stored documents and may queue an answer; write_all drains that queue, which send
 * fills as well. The socket is used on the strand, and the state that callers read is guarded by
 * the mutex, with a notification after every frame. Callers need wait_connected before they send,
 * because a frame queued without a socket stays put until a later one starts the writer.
 */
#include "echo_host.hpp"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/use_future.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/websocket/stream.hpp>
#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <thread>

#include "async/report_failure.hpp"
#include "support/fake_host.hpp"

namespace plugin::bench {
namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
namespace json = boost::json;
using asio::ip::tcp;
using Clock = std::chrono::steady_clock;

// Members marked strand may be touched only by code running there, those marked mutex only under
// the lock. io stands first because the strand, acceptor, socket and timer depend on it and so are
// destroyed before it.
struct EchoHost::Impl {
    explicit Impl(json::object doc) : stored(std::move(doc)) {}

    asio::io_context io;
    asio::strand<asio::io_context::executor_type> strand{io.get_executor()};
    // Port 0 lets the system choose a free one. This constructor also binds and listens, so port()
    // is valid and the plugin can connect even before serve accepts.
    tcp::acceptor acceptor{strand, tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0)};
    std::optional<websocket::stream<beast::tcp_stream>> socket;  // strand
    std::deque<std::string> outgoing;                            // strand
    bool writing = false;                                        // strand
    bool paused = false;                                         // strand
    // Waits while reading is paused; resume_reading cancels it.
    asio::steady_timer resumed{strand, asio::steady_timer::time_point::max()};
    std::thread thread;

    mutable std::mutex mutex;
    std::condition_variable changed;
    json::object stored;                                                   // mutex
    std::map<std::string, json::value> settings;                           // mutex
    std::map<std::string, std::string> action_of;                          // mutex
    Counts counts;                                                         // mutex
    std::map<std::string, std::vector<Clock::time_point>> feedback_times;  // mutex
    std::map<std::string, json::object> strips;                            // mutex
    Clock::time_point last_frame = Clock::now();                           // mutex
    bool connected = false;                                                // mutex
    bool ended = false;                                                    // mutex

    // Caller is on the strand.
    void queue(std::string frame) {
        outgoing.push_back(std::move(frame));
        // Beast allows one async_write at a time on a stream, so a frame queued while write_all
        // runs is left for its loop.
        if (!writing)
            asio::co_spawn(strand, write_all(), async::report_failure("echo host writer"));
    }

    // Handles one frame from the plugin; the answer, if any, is queued on the strand.
    void take(std::string_view text) {
        boost::system::error_code ec;
        json::value v = json::parse(text, ec);
        const json::object* o = ec ? nullptr : v.if_object();
        std::optional<json::value> answer;
        {
            std::lock_guard lock(mutex);
            ++counts.frames;
            last_frame = Clock::now();
            if (!o) {
                ++counts.not_json;
            } else {
                const json::value* e = o->if_contains("event");
                const json::value* c = o->if_contains("context");
                const json::value* p = o->if_contains("payload");
                const std::string event = e && e->is_string() ? std::string(e->get_string()) : "";
                const std::string context = c && c->is_string() ? std::string(c->get_string()) : "";
                if (event == "setImage") {
                    ++counts.images;
                } else if (event == "setFeedback" && p && p->is_object()) {
                    ++counts.feedback;
                    feedback_times[context].push_back(last_frame);
                    // Merges item by item: after {"title": "A", "value": "1"} and then {"value":
                    // "2"} the strip holds title A and value 2.
                    for (const auto& item : p->get_object()) {
                        strips[context][item.key()] = item.value();
                    }
                } else if (event == "setGlobalSettings" && p && p->is_object()) {
                    ++counts.global_writes;
                    stored = p->get_object();
                } else if (event == "getGlobalSettings") {
                    ++counts.global_answers;
                    // Frames are taken one after another, so a read that follows a write is
                    // answered with the document just written.
                    answer = test::host_event::did_receive_global_settings(stored);
                } else if (event == "setSettings" && p) {
                    ++counts.settings_writes;
                    settings[context] = *p;
                } else if (event == "getSettings") {
                    auto s = settings.find(context);
                    answer = test::host_event::did_receive_settings(
                        action_of[context], context,
                        s == settings.end() ? json::value() : s->second);
                }
            }
        }
        changed.notify_all();
        if (answer) queue(json::serialize(*answer));
    }

    asio::awaitable<void> serve() {
        auto [aec, tcp_socket] =
            co_await acceptor.async_accept(asio::as_tuple(asio::use_awaitable));
        if (aec) co_return;
        socket.emplace(std::move(tcp_socket));
        socket->read_message_max(64 << 20);
        auto [hec] = co_await socket->async_accept(asio::as_tuple(asio::use_awaitable));
        if (hec) co_return;
        socket->text(true);
        {
            std::lock_guard lock(mutex);
            connected = true;
        }
        changed.notify_all();
        beast::flat_buffer buffer;
        for (;;) {
            // pause_reading sets the flag on this strand, so it takes effect between reads, and a
            // read already waiting still delivers one frame. Nor can a resume slip in between the
            // check and the wait, which would leave the coroutine asleep.
            while (paused) {
                resumed.expires_at(asio::steady_timer::time_point::max());
                co_await resumed.async_wait(asio::as_tuple(asio::use_awaitable));
            }
            auto [ec, n] = co_await socket->async_read(buffer, asio::as_tuple(asio::use_awaitable));
            if (ec) break;
            // The view points into buffer, so take has to be done with it before consume. Without
            // consume the next message would be appended to this one.
            take(std::string_view(static_cast<const char*>(buffer.data().data()), buffer.size()));
            buffer.consume(n);
        }
        {
            std::lock_guard lock(mutex);
            ended = true;
        }
        changed.notify_all();
    }

    asio::awaitable<void> write_all() {
        writing = true;
        // There is no suspension between finding the queue empty and clearing writing, so no frame
        // can be queued in between and left without a writer. After an error the remaining frames
        // stay queued.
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

EchoHost::EchoHost(json::object stored) : impl_(std::make_unique<Impl>(std::move(stored))) {
    // serve is spawned before the thread starts, because io.run() returns at once when there is no
    // work.
    asio::co_spawn(impl_->strand, impl_->serve(), async::report_failure("echo host"));
    impl_->thread = std::thread([this] { impl_->io.run(); });
}

// stop lets run return even with a read pending, and the join has to come before impl_ is
// destroyed, which the thread still uses.
EchoHost::~EchoHost() {
    impl_->io.stop();
    impl_->thread.join();
}

unsigned short EchoHost::port() const {
    return impl_->acceptor.local_endpoint().port();
}

bool EchoHost::wait_connected(std::chrono::milliseconds timeout) {
    std::unique_lock lock(impl_->mutex);
    return impl_->changed.wait_for(lock, timeout, [&] { return impl_->connected; });
}

void EchoHost::send(const json::value& frame) {
    if (const json::object* o = frame.if_object()) {
        const json::value* e = o->if_contains("event");
        if (e && *e == "willAppear") {
            // Recorded before the frame is posted, so a getSettings that the plugin sends on
            // willAppear finds the action and settings.
            std::lock_guard lock(impl_->mutex);
            const std::string context(o->at("context").as_string());
            impl_->action_of[context] = std::string(o->at("action").as_string());
            impl_->settings[context] = o->at("payload").at("settings");
        }
    }
    // Serialized on the caller's thread, so the caller's value need not outlive the call; posting
    // to the strand keeps the order of calls.
    asio::post(impl_->strand, [impl = impl_.get(), text = json::serialize(frame)]() mutable {
        impl->queue(std::move(text));
    });
}

json::object EchoHost::stored() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->stored;
}

json::value EchoHost::settings_of(const std::string& context) const {
    std::lock_guard lock(impl_->mutex);
    auto it = impl_->settings.find(context);
    return it == impl_->settings.end() ? json::value() : it->second;
}

EchoHost::Counts EchoHost::counts() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->counts;
}

std::vector<Clock::time_point> EchoHost::feedback_times(const std::string& context) const {
    std::lock_guard lock(impl_->mutex);
    const auto it = impl_->feedback_times.find(context);
    return it == impl_->feedback_times.end() ? std::vector<Clock::time_point>{} : it->second;
}

json::object EchoHost::strip(const std::string& context) const {
    std::lock_guard lock(impl_->mutex);
    const auto it = impl_->strips.find(context);
    return it == impl_->strips.end() ? json::object{} : it->second;
}

bool EchoHost::wait_images(std::size_t images, std::chrono::milliseconds timeout) {
    std::unique_lock lock(impl_->mutex);
    // ended also wakes the wait, so a connection that ends after 7 of 10 images gives false at
    // once instead of after the timeout. The second check runs with the lock still held.
    return impl_->changed.wait_for(lock, timeout, [&] {
        return impl_->counts.images >= images || impl_->ended;
    }) && impl_->counts.images >= images;
}

// Each frame moves last_frame, so the target is worked out anew after every wake: with quiet at
// 500 ms, a frame 400 ms into the wait puts it at 900 ms. Silence before the call counts too, so
// this can return true immediately.
bool EchoHost::wait_quiet(std::chrono::milliseconds quiet, std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    std::unique_lock lock(impl_->mutex);
    for (;;) {
        const auto now = Clock::now();
        if (now - impl_->last_frame >= quiet) return true;
        if (now >= deadline) return false;
        impl_->changed.wait_until(lock, std::min(deadline, impl_->last_frame + quiet));
    }
}

void EchoHost::pause_reading() {
    asio::post(impl_->strand, asio::use_future([impl = impl_.get()] { impl->paused = true; }))
        .get();
}

void EchoHost::resume_reading() {
    asio::post(impl_->strand, asio::use_future([impl = impl_.get()] {
                   impl->paused = false;
                   impl->resumed.cancel();
               }))
        .get();
}

bool EchoHost::ended() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->ended;
}

// The wait is limited to five seconds, so a peer that does not answer the close frame cannot hold
// up the caller for good. Without a connection there is nothing to close.
void EchoHost::close() {
    asio::co_spawn(
        impl_->strand,
        [impl = impl_.get()]() -> asio::awaitable<void> {
            if (impl->socket) {
                co_await impl->socket->async_close(websocket::close_code::normal,
                                                   asio::as_tuple(asio::use_awaitable));
            }
        },
        asio::use_future)
        .wait_for(std::chrono::seconds(5));
}

}  // namespace plugin::bench
