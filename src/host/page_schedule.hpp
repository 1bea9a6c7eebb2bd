#pragma once

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "async/clock.hpp"

namespace plugin::host {

// When each open settings page gets the next message of a state it shows, so that a page gets
// at most one message per interval however often the state changes. A page gets one at once
// when it appears and one more an interval later: the host may tell of a page before the page
// has connected, and drops what it is sent meanwhile. A change goes at once to a page that has
// had nothing for an interval; the pages that had one sooner get one when their interval is
// over, for all the changes until then. Pure: the caller gives the time and orders the calls.
class PageSchedule {
public:
    using time_point = async::Clock::time_point;

    // A page to send to: its key's context and action.
    struct Page {
        std::string context;
        std::string action;
        bool operator==(const Page&) const = default;
    };

    explicit PageSchedule(std::chrono::milliseconds interval) : interval_(interval) {}

    // The page of `context`, a key of `action`, appeared: it is due at once, and again an
    // interval after that. A page that appears again starts over.
    void appeared(std::string context, std::string action);
    void disappeared(std::string_view context);
    // The state changed: every open page is due, each as soon as its interval allows.
    void changed();
    // The pages due at `now`, in the order of their contexts, each counted as sent at `now`.
    std::vector<Page> take_due(time_point now);
    // When the next page is due; none when no page waits. A time not after `now` of the next
    // take_due means at once.
    std::optional<time_point> next_due() const;
    // Number of open pages.
    std::size_t size() const { return pages_.size(); }

private:
    struct Entry {
        std::string action;
        std::optional<time_point> sent;  // the last message
        bool due = false;                // a message waits
        bool again = false;              // the second message after appearing is still to come
    };
    // When `entry`, which is due, may be sent.
    time_point due_at(const Entry& entry) const;

    std::chrono::milliseconds interval_;
    std::map<std::string, Entry, std::less<>> pages_;
};

}  // namespace plugin::host
