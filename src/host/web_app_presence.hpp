#pragma once

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/experimental/concurrent_channel.hpp>
#include <boost/system/error_code.hpp>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>

#include "async/clock.hpp"
#include "host/data_version.hpp"

namespace plugin::host {

// How long the keys stay live after the last web-app connection closed: a web app that reloads
// reconnects within it, and its keys do not blink.
inline constexpr std::chrono::milliseconds web_app_grace{3000};

// Whether a web app is live, as the keys show it: away from the start until the first connection
// opens, live from then on, and away again once no connection has been open for web_app_grace.
// The companion server tells it of each connection; a change between live and away counts as a
// change of the data (`version`), so the keys' next draws show it. Its follower (follow_web_app)
// waits for changes, ends each grace on its clock and has the keys drawn again. Any thread; one
// per HostLink. Locks: docs/ARCHITECTURE.md, "Locks and their order".
class WebAppPresence {
public:
    using time_point = async::Clock::time_point;

    // Where the follower stands: how many times the presence has turned so far, and while a
    // grace runs, when it ends.
    struct Step {
        std::uint64_t turns = 0;
        std::optional<time_point> grace_ends;
    };

    WebAppPresence(DataVersion& version, boost::asio::any_io_executor executor);

    // A connection opened; the keys are live from now on.
    void opened();
    // A connection closed at `now`; the last one starts the grace.
    void closed(time_point now);

    // Whether a web-app connection is open now (a request has someone to receive it).
    bool open() const;
    // Whether the keys show the web app as live: a connection is open, or the last one closed
    // less than web_app_grace ago (as of the follower's last step).
    bool live() const;

    // For the follower: turns away when the grace has passed by `now`, and says where it stands.
    Step settle(time_point now);
    // Completes when the presence may have changed since the last wait (at once when it has):
    // true, or false when the wait was cancelled.
    boost::asio::awaitable<bool> changed();

private:
    // Marks a change for the follower. Caller holds mutex_.
    void wake();

    DataVersion& version_;
    mutable std::mutex mutex_;
    std::size_t connections_ = 0;            // mutex_
    bool live_ = false;                      // mutex_
    std::uint64_t turns_ = 0;                // mutex_: changes between live and away
    std::optional<time_point> last_closed_;  // mutex_: while no connection is open
    boost::asio::experimental::concurrent_channel<void(boost::system::error_code)> wake_;
};

}  // namespace plugin::host
