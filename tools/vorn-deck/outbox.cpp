/*
 * Passes frames to one waiting coroutine, using a timer that never expires as its wake-up signal:
 * send and close cancel the wait, and next looks at the queue again.
 */
#include "outbox.hpp"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/use_awaitable.hpp>

namespace vorn_deck {
namespace asio = boost::asio;

void Outbox::send(std::string frame) {
    if (closed_) return;
    frames_.push_back(std::move(frame));
    wake_.cancel();
}

void Outbox::close() {
    closed_ = true;
    wake_.cancel();
}

std::optional<std::string> Outbox::try_next() {
    if (frames_.empty()) return std::nullopt;
    std::string frame = std::move(frames_.front());
    frames_.pop_front();
    return frame;
}

asio::awaitable<std::optional<std::string>> Outbox::next() {
    while (frames_.empty() && !closed_) {
        wake_.expires_at(asio::steady_timer::time_point::max());
        // as_tuple hands the cancellation back as a value, where it would otherwise throw.
        co_await wake_.async_wait(asio::as_tuple(asio::use_awaitable));
    }
    co_return try_next();
}

}  // namespace vorn_deck
