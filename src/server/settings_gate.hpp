#pragma once

#include <boost/asio/awaitable.hpp>
#include <boost/asio/experimental/concurrent_channel.hpp>
#include <boost/system/error_code.hpp>
#include <chrono>
#include <list>
#include <memory>
#include <mutex>

namespace plugin::server {

// Opens once, when the host's stored global settings have been merged; connections wait for it
// with a deadline, so one that waits in vain ends instead of staying for good. Any thread.
class SettingsGate {
public:
    // Opens the gate for good and wakes every waiter.
    void open();
    // True once the gate is open (at once if it is); false when `patience` passes first.
    boost::asio::awaitable<bool> wait(std::chrono::steady_clock::duration patience);

private:
    using Signal = boost::asio::experimental::concurrent_channel<void(boost::system::error_code)>;

    std::mutex mutex_;
    bool open_ = false;                           // mutex_
    std::list<std::shared_ptr<Signal>> waiting_;  // mutex_
};

}  // namespace plugin::server
