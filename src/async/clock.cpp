/*
 * Waits on a timer made for each call on the calling coroutine's executor; a time already reached
 * completes without any timer.
 */
#include "async/clock.hpp"

#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

namespace plugin::async {

boost::asio::awaitable<void> SteadyClock::sleep_until(time_point when) const {
    if (when <= now()) co_return;
    boost::asio::steady_timer timer(co_await boost::asio::this_coro::executor, when);
    co_await timer.async_wait(boost::asio::use_awaitable);
}

}  // namespace plugin::async
