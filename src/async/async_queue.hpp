#pragma once

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/as_tuple.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/experimental/concurrent_channel.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/system/error_code.hpp>
#include <deque>
#include <mutex>
#include <optional>

namespace plugin::async {

// An unbounded first-in first-out queue: any number of producers on any thread, one consumer
// coroutine. `push` never waits. After `close`, pushes are refused and `pop` drains what is left,
// then yields nothing.
template <class T>
class AsyncQueue {
public:
    explicit AsyncQueue(boost::asio::any_io_executor ex) : wake_(std::move(ex), 1) {}

    // Appends `value`; false when the queue is closed (the value is dropped).
    bool push(T value) {
        {
            std::lock_guard lock(mutex_);
            if (closed_) return false;
            items_.push_back(std::move(value));
        }
        wake_.try_send(boost::system::error_code{});
        return true;
    }

    // Takes the oldest value, waiting for one; nothing once the queue is closed and empty.
    boost::asio::awaitable<std::optional<T>> pop() {
        for (;;) {
            {
                std::lock_guard lock(mutex_);
                if (!items_.empty()) {
                    std::optional<T> value(std::move(items_.front()));
                    items_.pop_front();
                    co_return value;
                }
                if (closed_) co_return std::nullopt;
            }
            auto [ec] =
                co_await wake_.async_receive(boost::asio::as_tuple(boost::asio::use_awaitable));
            if (ec && ec != boost::asio::experimental::error::channel_cancelled) {
                co_return std::nullopt;
            }
        }
    }

    // Takes the oldest value if there is one, without waiting.
    std::optional<T> try_pop() {
        std::lock_guard lock(mutex_);
        if (items_.empty()) return std::nullopt;
        std::optional<T> value(std::move(items_.front()));
        items_.pop_front();
        return value;
    }

    void close() {
        {
            std::lock_guard lock(mutex_);
            closed_ = true;
        }
        wake_.try_send(boost::system::error_code{});
    }

    bool closed() const {
        std::lock_guard lock(mutex_);
        return closed_;
    }

private:
    mutable std::mutex mutex_;
    std::deque<T> items_;
    bool closed_ = false;
    boost::asio::experimental::concurrent_channel<void(boost::system::error_code)> wake_;
};

}  // namespace plugin::async
