/*
 * Drives one WebSocket connection from its own I/O thread while a test thread sends frames and
 * waits for results. Socket, outgoing queue and task flags are touched only on the strand, which
 * the test reaches by posting work; received frames and the open and ended flags sit behind the
 * mutex, and the condition variable announces their changes. A derived class hands over a
 * connected socket with opened(), which starts the reader and, if frames are already queued, the
 * writer. Members that wait on a future need the I/O thread running and would deadlock if called
 * from it.
 */
#include "support/websocket_peer.hpp"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/use_future.hpp>
#include <boost/beast/core/buffers_to_string.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>

#include "support/fail_on_exception.hpp"

namespace plugin::test {
namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
namespace json = boost::json;

WebSocketPeer::WebSocketPeer() {
    thread_ = std::thread([this] {
        // Without the work guard run() would return at once, as nothing is pending before a
        // connection exists.
        auto work = asio::make_work_guard(io_);
        io_.run();
    });
}

WebSocketPeer::~WebSocketPeer() {
    stop();
}

void WebSocketPeer::stop() {
    // A derived destructor stops first and the base destructor stops again; the second call finds
    // the thread joined and does nothing. Pending operations are abandoned, not completed.
    if (!thread_.joinable()) return;
    io_.stop();
    thread_.join();
}

bool WebSocketPeer::wait_open(std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    // Tests ever_opened_ and not open_, so a connection that opened and has already ended still
    // counts.
    return changed_.wait_for(lock, timeout, [&] { return ever_opened_; });
}

void WebSocketPeer::opened(Socket socket) {
    // The socket is in place before the flags are published, so whoever wakes from wait_open() can
    // use it.
    socket_.emplace(std::move(socket));
    socket_->text(true);
    {
        std::lock_guard lock(mutex_);
        open_ = true;
        ever_opened_ = true;
    }
    changed_.notify_all();
    start_reading();
    // Frames queued before the connection existed found no socket in queue() and started no
    // writer, so it is started here.
    if (!outgoing_.empty() && !writing_) start_writing();
}

void WebSocketPeer::start_reading() {
    // Set before the task is spawned, so that resume_reading() running before the task's first
    // step does not start a second reader; a WebSocket stream allows one read at a time.
    reading_ = true;
    asio::co_spawn(strand_, read_all(), fail_on_exception("the WebSocket peer's reader", [this] {
                       end_after_failure();
                   }));
}

void WebSocketPeer::start_writing() {
    asio::co_spawn(strand_, write_all(), fail_on_exception("the WebSocket peer's writer", [this] {
                       end_after_failure();
                   }));
}

void WebSocketPeer::end_after_failure() {
    reading_ = false;
    writing_ = false;
    // With the queue emptied and writing_ false, wait_sent() finds the peer idle and does not run
    // to its timeout.
    outgoing_.clear();
    {
        std::lock_guard lock(mutex_);
        open_ = false;
        ended_ = true;
    }
    changed_.notify_all();
}

asio::awaitable<void> WebSocketPeer::read_all() {
    beast::flat_buffer buffer;
    for (;;) {
        // Checked only between frames: a read already under way still delivers its frame. The task
        // then returns with open_ unchanged, since a pause is not the end of the connection.
        if (paused_) {
            reading_ = false;
            co_return;
        }
        // as_tuple hands errors back as values, so a close by the other end leaves the loop
        // normally and does not count as a failed task.
        auto [ec, n] = co_await socket_->async_read(buffer, asio::as_tuple(asio::use_awaitable));
        if (ec) break;
        // Binary frames are read and dropped; they are neither recorded nor counted.
        if (socket_->got_text()) {
            std::string text = beast::buffers_to_string(buffer.data());
            // Called without the mutex, so a hook may use members that lock it, such as frames().
            on_frame(text);
            std::lock_guard lock(mutex_);
            received_.push_back(std::move(text));
        }
        buffer.consume(buffer.size());
        changed_.notify_all();
    }
    reading_ = false;
    {
        std::lock_guard lock(mutex_);
        open_ = false;
        ended_ = true;
    }
    changed_.notify_all();
}

asio::awaitable<void> WebSocketPeer::write_all() {
    writing_ = true;
    while (!outgoing_.empty() && socket_) {
        // Moved out of the queue into the coroutine's own frame: async_write only refers to the
        // bytes, which must live until it completes, while queue() may add to the deque meanwhile.
        Outgoing frame = std::move(outgoing_.front());
        outgoing_.pop_front();
        socket_->binary(frame.binary);
        auto [ec, n] = co_await socket_->async_write(asio::buffer(frame.data),
                                                     asio::as_tuple(asio::use_awaitable));
        if (ec) break;
    }
    writing_ = false;
}

void WebSocketPeer::queue(std::string data, bool binary) {
    outgoing_.push_back({std::move(data), binary});
    // A writer already running takes the new frame up on its next pass. Without a socket the frame
    // waits for opened().
    if (socket_ && !writing_) start_writing();
}

void WebSocketPeer::send(std::string text) {
    asio::post(strand_,
               [this, text = std::move(text)]() mutable { queue(std::move(text), false); });
}

void WebSocketPeer::send(const json::value& message) {
    send(json::serialize(message));
}

void WebSocketPeer::send_binary(std::string bytes) {
    asio::post(strand_,
               [this, bytes = std::move(bytes)]() mutable { queue(std::move(bytes), true); });
}

bool WebSocketPeer::wait_sent(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        // Sends are posted to the strand in order, so this check comes after every earlier one.
        const bool idle =
            asio::post(strand_, asio::use_future([this] { return outgoing_.empty() && !writing_; }))
                .get();
        // Tested before the deadline, so a timeout of 0 still reports an idle peer correctly.
        if (idle) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

void WebSocketPeer::close() {
    auto closing = asio::co_spawn(
        strand_,
        [this]() -> asio::awaitable<bool> {
            // With no open connection there is nothing to wait for, and close() returns without
            // calling wait_closed().
            if (!socket_ || !socket_->is_open()) co_return false;
            co_await socket_->async_close(websocket::close_code::normal,
                                          asio::as_tuple(asio::use_awaitable));
            co_return true;
        },
        asio::use_future);
    // get() is reached only when the future is ready, so this wait lasts at most five seconds; the
    // one for the reader to note the end adds at most five more.
    if (closing.wait_for(std::chrono::seconds(5)) == std::future_status::ready && closing.get()) {
        wait_closed(std::chrono::seconds(5));
    }
}

void WebSocketPeer::pause_reading() {
    // Waiting on the future ensures that the flag is set when the call returns.
    asio::post(strand_, asio::use_future([this] { paused_ = true; })).get();
}

void WebSocketPeer::resume_reading() {
    asio::post(strand_, asio::use_future([this] {
                   paused_ = false;
                   // If the reader is still inside the read it had begun before the pause, it
                   // simply carries on. Only one that has already left its loop is started again.
                   if (!reading_ && socket_ && socket_->is_open()) start_reading();
               }))
        .get();
}

std::size_t WebSocketPeer::unread_bytes() {
    return asio::post(strand_, asio::use_future([this]() -> std::size_t {
                          if (!socket_ || !socket_->is_open()) return 0;
                          boost::system::error_code ec;
                          // Counts raw bytes in the operating system's buffer, frame headers
                          // included; what Beast has already read from the socket is not among
                          // them.
                          const std::size_t n = socket_->next_layer().socket().available(ec);
                          return ec ? 0 : n;
                      }))
        .get();
}

std::optional<std::string> WebSocketPeer::next_frame(std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    if (!changed_.wait_for(lock, timeout, [&] { return taken_ < received_.size(); })) {
        return std::nullopt;
    }
    // Only the index advances. The frame stays in received_, so frames() and received_count()
    // still include it.
    return received_[taken_++];
}

std::optional<json::value> WebSocketPeer::wait_for(
    const std::function<bool(const json::value&)>& match, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        // One deadline covers all the frames looked at: with a timeout of 100 ms, a frame that
        // arrives after 60 ms and does not match leaves about 40 ms for the next.
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() < 0) return std::nullopt;
        auto text = next_frame(left);
        if (!text) return std::nullopt;
        // The error_code overload does not throw on malformed text, so a frame that is not JSON is
        // skipped like one that does not match. `match` runs without the mutex held.
        boost::system::error_code ec;
        json::value v = json::parse(*text, ec);
        if (!ec && match(v)) return v;
    }
}

std::vector<std::string> WebSocketPeer::frames() const {
    std::lock_guard lock(mutex_);
    // The copy is made under the lock, so the caller's list does not change as more frames arrive.
    return received_;
}

std::size_t WebSocketPeer::received_count() const {
    std::lock_guard lock(mutex_);
    return received_.size();
}

bool WebSocketPeer::wait_received(std::size_t count, std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] { return received_.size() >= count; });
}

bool WebSocketPeer::wait_closed(std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    // Waits for ended_ and not for open_ to be false, which is also the case before the connection
    // has opened.
    return changed_.wait_for(lock, timeout, [&] { return ended_; });
}

bool WebSocketPeer::is_open() const {
    std::lock_guard lock(mutex_);
    return open_;
}

}  // namespace plugin::test
