#pragma once

#include <boost/asio/awaitable.hpp>
#include <boost/json/object.hpp>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "async/clock.hpp"
#include "async/timed_sender.hpp"
#include "host/command_queue.hpp"
#include "host/page_schedule.hpp"

namespace plugin::host {

// The shortest time between two messages of the link's state to one settings page.
inline constexpr std::chrono::milliseconds link_state_interval{1000};

// The link to the web app as the settings pages show it.
struct CompanionLink {
    std::size_t connections = 0;  // open web-app connections
    std::optional<async::Clock::time_point> last_update;
    // The port the companion server cannot listen on (another program holds it), while it tries
    // again; none once it listens, and before it first tried.
    std::optional<std::uint16_t> port_taken;
};

// The message to a page at `now`: {"link": {"webApps": connections, "updateAgeMs": whole
// milliseconds since the last update, or null before the first, "portTaken": the port the
// companion server cannot listen on, or null}}.
boost::json::object link_state_payload(const CompanionLink& link, async::Clock::time_point now);

// Keeps the link's state and sends it, with sendToPropertyInspector, to every open settings page
// that shows it: when the page appears and when the state changes, at most once per
// link_state_interval a page (PageSchedule). A message waiting for its interval is made when it
// is sent, from the state then, by a task started on the executor of the call that needed it.
// Each page's message is queued under its context, so at most one waits unsent per page;
// nothing goes to the global settings. Any thread; one in each WebAppLink. Locks:
// docs/ARCHITECTURE.md, "Locks and their order".
class CompanionStatus : public std::enable_shared_from_this<CompanionStatus> {
public:
    CompanionStatus(std::shared_ptr<CommandQueue> commands,
                    std::shared_ptr<const async::Clock> clock);

    boost::asio::awaitable<void> connection_opened();
    boost::asio::awaitable<void> connection_closed();
    boost::asio::awaitable<void> update_arrived();
    // The companion server cannot listen on `port`, or (none) listens now.
    boost::asio::awaitable<void> port_state(std::optional<std::uint16_t> taken);
    // The settings page of `context`, a key of `action`, appeared.
    boost::asio::awaitable<void> page_appeared(std::string action, std::string context);
    void page_disappeared(std::string_view context);

private:
    using time_point = async::Clock::time_point;
    enum class Change { opened, closed, updated, port };
    boost::asio::awaitable<void> change(Change change,
                                        std::optional<std::uint16_t> port_taken = std::nullopt);
    // Queues the message of every page due now. Caller holds mutex_. When pages wait and no
    // sender task wakes in time for the first of them: the number of the sender task to start,
    // which from then on is the one that sends them (an earlier one ends when it wakes).
    std::optional<std::uint64_t> send_due();
    // Sender task `number`: sends the waiting messages as they come due, then ends.
    static boost::asio::awaitable<void> send_later(std::shared_ptr<CompanionStatus> self,
                                                   std::uint64_t number);
    boost::asio::awaitable<void> start_sender(std::optional<std::uint64_t> number);

    const std::shared_ptr<CommandQueue> commands_;
    const std::shared_ptr<const async::Clock> clock_;
    mutable std::mutex mutex_;
    CompanionLink link_;                       // mutex_
    PageSchedule pages_{link_state_interval};  // mutex_
    async::TimedSender sender_;                // mutex_
};

}  // namespace plugin::host
