#pragma once

#include <boost/asio/awaitable.hpp>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "async/async_rw_lock.hpp"

namespace plugin::host {

// The keys on screen, the contexts of each action in order of appearance, behind the contexts
// lock: the dispatcher changes them while it holds the lock across the handlers of willAppear and
// willDisappear, and the keys that draw list them. Any thread (docs/ARCHITECTURE.md, "Locks and
// their order": the contexts lock is the outermost).
class VisibleKeys {
public:
    using Guard = async::AsyncRwLock::Guard;

    // Takes the contexts lock (exclusively; waiters are served in arrival order).
    boost::asio::awaitable<Guard> lock();
    // A key of `action` appeared or disappeared; `held` is the guard of lock().
    void add(const Guard& held, const std::string& action, const std::string& context);
    void remove(const Guard& held, const std::string& action, const std::string& context);

    // The contexts of `action` now on screen, in order of appearance. Takes the contexts lock:
    // never call it from will_appear or will_disappear.
    boost::asio::awaitable<std::vector<std::string>> contexts(std::string_view action) const;

private:
    mutable async::AsyncRwLock lock_;
    std::map<std::string, std::vector<std::string>, std::less<>> visible_;  // lock_
};

}  // namespace plugin::host
