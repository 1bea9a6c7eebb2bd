#pragma once

#include <boost/asio/any_completion_handler.hpp>
#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/associated_executor.hpp>
#include <boost/asio/async_result.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/experimental/concurrent_channel.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/system/error_code.hpp>
#include <chrono>
#include <list>
#include <memory>
#include <mutex>
#include <vector>

namespace plugin::async {

// A gate that starts closed and opens once, for good. Coroutines wait for it from any thread,
// for good or for a while; opening resumes every waiter, and later waits complete at once.
class AsyncLatch {
public:
    AsyncLatch() = default;
    AsyncLatch(const AsyncLatch&) = delete;
    AsyncLatch& operator=(const AsyncLatch&) = delete;

    void open() {
        std::vector<Waiter> waiting;
        {
            std::lock_guard lock(mutex_);
            if (open_) return;
            open_ = true;
            waiting.swap(waiters_);
            for (const auto& signal : timed_) signal->try_send(boost::system::error_code{});
        }
        for (auto& w : waiting) resume(std::move(w));
    }

    bool is_open() const {
        std::lock_guard lock(mutex_);
        return open_;
    }

    boost::asio::awaitable<void> wait() {
        if (is_open()) co_return;
        co_await boost::asio::async_initiate<decltype(boost::asio::use_awaitable), void()>(
            [this](auto handler) {
                // The executor is read before the handler is moved from; braced initialisation
                // guarantees this left-to-right order.
                Waiter w{boost::asio::get_associated_executor(handler),
                         Handler(std::move(handler))};
                std::unique_lock lock(mutex_);
                // Checked again because the latch may have opened since the first test; without
                // this the waiter could be stored and never resumed.
                if (!open_) {
                    waiters_.push_back(std::move(w));
                    return;
                }
                lock.unlock();
                resume(std::move(w));
            },
            boost::asio::use_awaitable);
    }

    // True once the latch is open (at once if it is); false when `patience` passes first.
    boost::asio::awaitable<bool> wait_for(std::chrono::steady_clock::duration patience);

private:
    using Handler = boost::asio::any_completion_handler<void()>;
    struct Waiter {
        boost::asio::any_io_executor executor;
        Handler handler;
    };

    using Signal = boost::asio::experimental::concurrent_channel<void(boost::system::error_code)>;

    static void resume(Waiter w) { boost::asio::post(w.executor, std::move(w.handler)); }

    mutable std::mutex mutex_;
    std::vector<Waiter> waiters_;               // mutex_
    std::list<std::shared_ptr<Signal>> timed_;  // mutex_: the waits with a deadline
    bool open_ = false;                         // mutex_
};

}  // namespace plugin::async
