#pragma once

#include <boost/asio/any_completion_handler.hpp>
#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/associated_executor.hpp>
#include <boost/asio/async_result.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <deque>
#include <memory>
#include <mutex>

namespace plugin::async {

// The lock that coroutines hold across co_await: exclusive (lock) or shared (lock_shared).
// Requests are granted strictly in arrival order: a reader that arrives after a waiting writer
// waits behind it, so writers are never starved. Bound to no executor (each waiter resumes on its
// own), so a lock may outlive any io_context. Usable from any thread; released by dropping the
// guard.
class AsyncRwLock {
public:
    struct UnlockShared {
        void operator()(AsyncRwLock* l) const noexcept { l->unlock_shared(); }
    };
    struct Unlock {
        void operator()(AsyncRwLock* l) const noexcept { l->unlock(); }
    };
    using SharedGuard = std::unique_ptr<AsyncRwLock, UnlockShared>;
    using Guard = std::unique_ptr<AsyncRwLock, Unlock>;

    AsyncRwLock() = default;
    AsyncRwLock(const AsyncRwLock&) = delete;
    AsyncRwLock& operator=(const AsyncRwLock&) = delete;

    boost::asio::awaitable<SharedGuard> lock_shared() {
        co_await acquire(false);
        co_return SharedGuard{this};
    }

    boost::asio::awaitable<Guard> lock() {
        co_await acquire(true);
        co_return Guard{this};
    }

private:
    using Handler = boost::asio::any_completion_handler<void()>;
    struct Waiter {
        bool exclusive;
        boost::asio::any_io_executor executor;
        Handler handler;
    };

    boost::asio::awaitable<void> acquire(bool exclusive) {
        return boost::asio::async_initiate<decltype(boost::asio::use_awaitable), void()>(
            [this, exclusive](auto handler) {
                auto ex = boost::asio::get_associated_executor(handler);
                std::lock_guard lock(mutex_);
                waiters_.push_back({exclusive, std::move(ex), Handler(std::move(handler))});
                grant();
            },
            boost::asio::use_awaitable);
    }

    void unlock_shared() noexcept {
        std::lock_guard lock(mutex_);
        --readers_;
        grant();
    }

    void unlock() noexcept {
        std::lock_guard lock(mutex_);
        writer_ = false;
        grant();
    }

    // Wakes waiters from the front for as long as the front one can take the lock. Caller holds
    // mutex_; the woken coroutines run later, on their own executors.
    void grant() {
        while (!waiters_.empty() && !writer_) {
            Waiter& front = waiters_.front();
            if (front.exclusive) {
                if (readers_ != 0) return;
                writer_ = true;
            } else {
                ++readers_;
            }
            boost::asio::post(front.executor, std::move(front.handler));
            waiters_.pop_front();
        }
    }

    std::mutex mutex_;
    std::deque<Waiter> waiters_;
    int readers_ = 0;
    bool writer_ = false;
};

}  // namespace plugin::async
