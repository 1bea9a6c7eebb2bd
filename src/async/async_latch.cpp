/*
 * Races a one-slot channel, signalled by open(), against a timer.
 */
#include "async/async_latch.hpp"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>

namespace plugin::async {
namespace asio = boost::asio;

asio::awaitable<bool> AsyncLatch::wait_for(std::chrono::steady_clock::duration patience) {
    using namespace asio::experimental::awaitable_operators;
    const auto ex = co_await asio::this_coro::executor;
    // The slot holds a signal sent before the receive below has started.
    auto signal = std::make_shared<Signal>(ex, 1);
    std::list<std::shared_ptr<Signal>>::iterator entry;
    bool open = false;
    {
        // Checking and enlisting under one lock leaves no gap in which open() could miss this
        // wait.
        std::lock_guard lock(mutex_);
        open = open_;
        if (!open) entry = timed_.insert(timed_.end(), signal);
    }
    if (open) co_return true;
    asio::steady_timer deadline(ex, patience);
    co_await (signal->async_receive(asio::as_tuple(asio::use_awaitable)) ||
              deadline.async_wait(asio::as_tuple(asio::use_awaitable)));
    {
        // The flag decides, not the winner of the race, so an opening that coincides with the
        // deadline still gives true.
        std::lock_guard lock(mutex_);
        timed_.erase(entry);
        open = open_;
    }
    co_return open;
}

}  // namespace plugin::async
