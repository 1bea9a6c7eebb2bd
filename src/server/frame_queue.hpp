#pragma once

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/experimental/concurrent_channel.hpp>
#include <boost/system/error_code.hpp>
#include <cstddef>
#include <deque>
#include <mutex>
#include <optional>
#include <string>

namespace plugin::server {

// How much may wait for one client's writer. A client that reads keeps its queue empty, since
// the socket buffers of a loopback connection already hold megabytes; past either limit the
// client is taken to have stopped reading. 1 MiB is also the largest message a client may send.
struct FrameLimits {
    std::size_t frames = 1024;
    std::size_t bytes = std::size_t{1} << 20;
};

// The outgoing text frames of one connection: any thread pushes, the connection's
// forward_frames task is the one consumer. A push past the limits overflows the queue: its
// frames are dropped, it refuses every later push, and ended() tells the connection to drop the
// client. Usable from any thread.
class FrameQueue {
public:
    enum class Push { queued, closed, overflowed };

    explicit FrameQueue(boost::asio::any_io_executor ex, FrameLimits limits = {});

    // Appends `frame`; never waits.
    Push push(std::string frame);
    // Takes the oldest frame, waiting for one; nothing once the queue is closed and empty, or
    // has overflowed.
    boost::asio::awaitable<std::optional<std::string>> pop();
    // Refuses later pushes; the frames queued so far can still be taken.
    void close();
    bool overflowed() const;
    // Completes once the queue has been closed or has overflowed (at once if it has); true on
    // overflow. One waiter at a time.
    boost::asio::awaitable<bool> ended();

    const FrameLimits& limits() const { return limits_; }

private:
    // The oldest frame if there is one; `closed` tells whether the queue is closed.
    std::optional<std::string> try_pop(bool& closed);

    using Signal = boost::asio::experimental::concurrent_channel<void(boost::system::error_code)>;

    const FrameLimits limits_;
    mutable std::mutex mutex_;
    std::deque<std::string> frames_;  // mutex_
    std::size_t bytes_ = 0;           // mutex_
    bool closed_ = false;             // mutex_
    bool overflowed_ = false;         // mutex_
    Signal wake_;                     // a push or the end, for pop
    Signal end_;                      // the end, for ended
};

}  // namespace plugin::server
