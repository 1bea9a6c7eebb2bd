#pragma once

#include <boost/asio/any_completion_handler.hpp>
#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/associated_executor.hpp>
#include <boost/asio/async_result.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <map>
#include <mutex>

#include "async/clock.hpp"

namespace plugin::test {

// A clock that moves only when the test says so. Sleepers wake, in time order, when `advance`
// passes their time. Single io_context tests drive it between poll() calls.
class ManualClock final : public async::Clock {
public:
    time_point now() const override {
        std::lock_guard lock(mutex_);
        return now_;
    }

    boost::asio::awaitable<void> sleep_until(time_point when) const override {
        if (when <= now()) co_return;
        co_await boost::asio::async_initiate<decltype(boost::asio::use_awaitable), void()>(
            [this, when](auto handler) {
                auto ex = boost::asio::get_associated_executor(handler);
                std::lock_guard lock(mutex_);
                sleepers_.emplace(when, Sleeper{ex, Handler(std::move(handler))});
            },
            boost::asio::use_awaitable);
    }

    void advance(std::chrono::milliseconds by) {
        std::lock_guard lock(mutex_);
        now_ += by;
        while (!sleepers_.empty() && sleepers_.begin()->first <= now_) {
            auto node = sleepers_.extract(sleepers_.begin());
            boost::asio::post(node.mapped().executor, std::move(node.mapped().handler));
        }
    }

    // Number of coroutines asleep on this clock.
    std::size_t sleepers() const {
        std::lock_guard lock(mutex_);
        return sleepers_.size();
    }

private:
    using Handler = boost::asio::any_completion_handler<void()>;
    struct Sleeper {
        boost::asio::any_io_executor executor;
        Handler handler;
    };

    mutable std::mutex mutex_;
    time_point now_{std::chrono::hours(1)};
    mutable std::multimap<time_point, Sleeper> sleepers_;
};

}  // namespace plugin::test
