#pragma once

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/json/object.hpp>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "async/clock.hpp"
#include "async/timed_sender.hpp"
#include "host/command_queue.hpp"
#include "host/dial_texts.hpp"

namespace plugin::host {

// The shortest time between two setFeedback of one dial: at most ten a second.
inline constexpr std::chrono::milliseconds feedback_interval{100};

// The dials on screen (the contexts whose willAppear named the "Encoder" controller) and what
// each strip was sent. A dial is given its kind's layout and trigger description when it
// appears; then what it shows is given as the values of its layout's items (show), and only the
// items whose values differ from what the dial got, or is about to get, go out. They are folded:
// a dial's setFeedback is made when the writer takes it, from every change until then, at most
// one each feedback_interval, the first at once and the last always; a change that comes sooner
// waits, with the changes after it, for a task started for it on `executor`. So however fast a
// dial is turned or its data changes, at most one setFeedback of it waits unsent and at most
// ten a second go out. Any thread; one in each HostLink. Locks: docs/ARCHITECTURE.md, "Locks
// and their order".
class Dials : public std::enable_shared_from_this<Dials> {
public:
    // Commands go to `commands`, timed on `clock`.
    Dials(std::shared_ptr<CommandQueue> commands, std::shared_ptr<const async::Clock> clock,
          boost::asio::any_io_executor executor);

    // A dial of `context` appeared: queues setFeedbackLayout with `layout` (none when empty)
    // and, when given, setTriggerDescription with `trigger`. What an earlier appearance of the
    // context got no longer counts.
    void appeared(const std::string& context, std::string_view layout,
                  const TriggerDescription* trigger);
    void disappeared(std::string_view context);
    // Whether `context` is a dial on screen.
    bool on_screen(std::string_view context) const;

    // The dial of `context` shows `items` (layout item key: value), sent as above; nothing for a
    // context that is no dial on screen.
    void show(std::string_view context, const boost::json::object& items);
    // What the dial's turn, push and touches do now: setTriggerDescription when it differs from
    // what the dial was last told (an unsent one is replaced).
    void describe(std::string_view context, const TriggerDescription& trigger);

private:
    using time_point = async::Clock::time_point;
    struct Strip {
        std::uint64_t appearance = 0;     // a frame made for an earlier appearance makes nothing
        boost::json::object shown;        // what the dial got
        boost::json::object pending;      // what differs from it, not taken by the writer yet
        std::optional<time_point> taken;  // when the writer took its last setFeedback
        bool queued = false;              // a setFeedback of it waits in the queue
        std::optional<TriggerDescription> described;
    };
    // Caller holds mutex_.
    void queue(CommandQueue::Key key, std::string frame);
    void queue_feedback(const std::string& context, Strip& strip);
    // Queues the setFeedback of every dial whose interval allows it at `now`. When others wait
    // and no sender task wakes in time for the first of them: the number of the sender task to
    // start, which from then on is the one that queues them (an earlier one ends when it wakes).
    std::optional<std::uint64_t> queue_due(time_point now);
    // The writer takes the setFeedback of `context`: what it shows from now on.
    std::optional<std::string> take(const std::string& context, std::uint64_t appearance);

    // Sender task `number`: queues the waiting setFeedback as their intervals end, then ends.
    static boost::asio::awaitable<void> send_later(std::shared_ptr<Dials> self,
                                                   std::uint64_t number);
    // Starts sender task `number`; the caller holds no lock of this.
    void start_sender(std::optional<std::uint64_t> number);

    const std::shared_ptr<CommandQueue> commands_;
    const std::shared_ptr<const async::Clock> clock_;
    const boost::asio::any_io_executor executor_;
    mutable std::mutex mutex_;
    std::map<std::string, Strip, std::less<>> strips_;  // mutex_
    std::uint64_t appearances_ = 0;                     // mutex_
    async::TimedSender sender_;                         // mutex_
};

}  // namespace plugin::host
