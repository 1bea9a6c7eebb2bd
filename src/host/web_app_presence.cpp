/*
 * Counts open connections and derives from them a live flag that turns off late. opened sets the
 * flag at once, closed only records the time, and settle, called by the follower, clears the flag
 * when the grace is over.
 */
#include "host/web_app_presence.hpp"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/use_awaitable.hpp>

namespace plugin::host {

WebAppPresence::WebAppPresence(DataVersion& version, boost::asio::any_io_executor executor)
    : version_(version), wake_(std::move(executor), 1) {}

void WebAppPresence::opened() {
    std::lock_guard lock(mutex_);
    ++connections_;
    // Cancels a running grace; `live_` is still true then, so neither the turn count nor the
    // version moves.
    last_closed_.reset();
    if (live_) return;
    live_ = true;
    ++turns_;
    // After the flag: a draw that reads the new version reads the flag as it is now.
    version_.changed();
    wake();
}

void WebAppPresence::closed(time_point now) {
    std::lock_guard lock(mutex_);
    if (connections_ == 0) return;
    if (--connections_ > 0) return;
    last_closed_ = now;
    wake();
}

bool WebAppPresence::open() const {
    std::lock_guard lock(mutex_);
    return connections_ > 0;
}

bool WebAppPresence::live() const {
    std::lock_guard lock(mutex_);
    return live_;
}

WebAppPresence::Step WebAppPresence::settle(time_point now) {
    std::lock_guard lock(mutex_);
    if (live_ && last_closed_) {
        const time_point ends = *last_closed_ + web_app_grace;
        // A last close at 10 s gives an end of 13 s: at 12.9 s the keys stay live, at 13 s they
        // turn away.
        if (now < ends) return Step{turns_, ends};
        live_ = false;
        last_closed_.reset();
        ++turns_;
        version_.changed();
    }
    return Step{turns_, std::nullopt};
}

boost::asio::awaitable<bool> WebAppPresence::changed() {
    auto [ec] = co_await wake_.async_receive(boost::asio::as_tuple(boost::asio::use_awaitable));
    co_return !ec;
}

void WebAppPresence::wake() {
    // A wake already waiting stands for this one too.
    wake_.try_send(boost::system::error_code{});
}

}  // namespace plugin::host
