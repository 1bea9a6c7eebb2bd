#pragma once

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/experimental/concurrent_channel.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/system/error_code.hpp>
#include <memory>

namespace plugin::async {

// A mutual-exclusion lock that coroutines may hold across co_await. Waiters are served in the
// order they started waiting. Usable from any thread; released by dropping the Guard.
class AsyncMutex {
public:
    struct Unlock {
        void operator()(AsyncMutex* m) const noexcept { m->unlock(); }
    };
    using Guard = std::unique_ptr<AsyncMutex, Unlock>;

    explicit AsyncMutex(boost::asio::any_io_executor ex) : slot_(std::move(ex), 1) {}

    boost::asio::awaitable<Guard> lock() {
        co_await slot_.async_send(boost::system::error_code{}, boost::asio::use_awaitable);
        co_return Guard{this};
    }

    // Takes the lock only if it is free at once.
    Guard try_lock() { return slot_.try_send(boost::system::error_code{}) ? Guard{this} : Guard{}; }

private:
    void unlock() noexcept {
        slot_.try_receive([](auto&&...) {});
    }

    boost::asio::experimental::concurrent_channel<void(boost::system::error_code)> slot_;
};

}  // namespace plugin::async
