#pragma once

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/steady_timer.hpp>
#include <deque>
#include <optional>
#include <string>

namespace vorn_deck {

// The frames waiting for one WebSocket writer, unbounded and in order. The deck queues into
// it; the connection's writer task takes from it. Single-threaded: every member is called on
// the simulator's one I/O thread.
class Outbox {
public:
    explicit Outbox(boost::asio::any_io_executor executor) : wake_(std::move(executor)) {}

    // Queues a frame; ignored once closed.
    void send(std::string frame);
    // Ends the writer after the frames already queued.
    void close();
    bool closed() const { return closed_; }

    // The next frame, waiting for one; nothing once closed and drained.
    boost::asio::awaitable<std::optional<std::string>> next();
    // The next frame if one is queued, without waiting.
    std::optional<std::string> try_next();

private:
    std::deque<std::string> frames_;
    bool closed_ = false;
    boost::asio::steady_timer wake_;
};

}  // namespace vorn_deck
