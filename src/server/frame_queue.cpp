/*
 * A bounded queue of outgoing frames between pushers and one connection's writer. A mutex guards
 * the frames, byte count and flags, while two one-slot channels only carry signals: `wake_` tells
 * pop to look again, and `end_` tells ended that the queue has closed. Overflow is final: it
 * discards the waiting frames and closes the queue.
 */
#include "server/frame_queue.hpp"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/use_awaitable.hpp>

namespace plugin::server {
namespace asio = boost::asio;
using boost::system::error_code;

FrameQueue::FrameQueue(asio::any_io_executor ex, FrameLimits limits)
    : limits_(limits), wake_(ex, 1), end_(ex, 1) {}

FrameQueue::Push FrameQueue::push(std::string frame) {
    std::deque<std::string> dropped;  // freed after the lock is released
    bool fits = false;
    {
        std::lock_guard lock(mutex_);
        // Tested before `closed_`, because an overflow sets both flags and must still be reported
        // as such.
        if (overflowed_) return Push::overflowed;
        if (closed_) return Push::closed;
        // One frame of any size may wait alone: the limits are on what piles up.
        fits = frames_.empty() ||
               (frames_.size() < limits_.frames && bytes_ + frame.size() <= limits_.bytes);
        // With a limit of 100 bytes and 60 waiting, a frame of 40 fits if the frame count allows,
        // but one of 41 overflows the queue.
        if (fits) {
            bytes_ += frame.size();
            frames_.push_back(std::move(frame));
        } else {
            overflowed_ = true;
            closed_ = true;
            dropped.swap(frames_);
            bytes_ = 0;
        }
    }
    // Sent on overflow too, so a waiting pop sees the closure. If the slot is already full, the
    // pending signal is enough.
    wake_.try_send(error_code{});
    if (fits) return Push::queued;
    end_.try_send(error_code{});
    return Push::overflowed;
}

std::optional<std::string> FrameQueue::try_pop(bool& closed) {
    std::lock_guard lock(mutex_);
    // Read under the same lock as the frames, so empty and closed together mean that nothing more
    // will come.
    closed = closed_;
    if (frames_.empty()) return std::nullopt;
    std::optional<std::string> frame(std::move(frames_.front()));
    frames_.pop_front();
    bytes_ -= frame->size();
    return frame;
}

asio::awaitable<std::optional<std::string>> FrameQueue::pop() {
    // A signal may be left over from a frame already taken, so the queue is checked again after
    // each one. Frames queued before close are still handed out first.
    for (;;) {
        bool closed = false;
        if (auto frame = try_pop(closed)) co_return frame;
        if (closed) co_return std::nullopt;
        auto [ec] = co_await wake_.async_receive(asio::as_tuple(asio::use_awaitable));
        if (ec && ec != asio::experimental::error::channel_cancelled) co_return std::nullopt;
    }
}

void FrameQueue::close() {
    {
        std::lock_guard lock(mutex_);
        if (closed_) return;
        closed_ = true;
    }
    wake_.try_send(error_code{});
    end_.try_send(error_code{});
}

bool FrameQueue::overflowed() const {
    std::lock_guard lock(mutex_);
    return overflowed_;
}

asio::awaitable<bool> FrameQueue::ended() {
    bool closed = false;
    {
        std::lock_guard lock(mutex_);
        closed = closed_;
    }
    // A close between the check and this wait is not missed, since its signal stays in the
    // channel's slot.
    if (!closed) co_await end_.async_receive(asio::as_tuple(asio::use_awaitable));
    co_return overflowed();
}

}  // namespace plugin::server
