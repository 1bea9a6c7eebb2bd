/*
 * Tracks, for each dial context, what the writer has taken and what still differs from it, and
 * turns the difference into frames. show() files the changes and calls queue_due(), which queues a
 * frame maker for a dial that is due or names a sender task to wake later. When the writer reaches
 * the maker, take() builds the frame from what is pending by then. All of this meets in strips_
 * under mutex_, which take() locks for itself.
 */
#include "host/dials.hpp"

#include <boost/asio/co_spawn.hpp>

#include "async/report_failure.hpp"
#include "files/fatal.hpp"
#include "host/host_commands.hpp"

namespace plugin::host {
namespace asio = boost::asio;
namespace json = boost::json;

Dials::Dials(std::shared_ptr<CommandQueue> commands, std::shared_ptr<const async::Clock> clock,
             asio::any_io_executor executor)
    : commands_(std::move(commands)), clock_(std::move(clock)), executor_(std::move(executor)) {}

void Dials::queue(CommandQueue::Key key, std::string frame) {
    if (commands_->push(std::move(key), std::move(frame)) == CommandQueue::Push::failed) {
        files::fatal("Cannot send message");
    }
}

void Dials::appeared(const std::string& context, std::string_view layout,
                     const TriggerDescription* trigger) {
    std::lock_guard lock(mutex_);
    Strip& strip = strips_[context];
    // Starting from an empty strip makes the next show() send every item, even values that the
    // earlier appearance already had.
    strip = Strip{};
    strip.appearance = ++appearances_;
    if (!layout.empty()) {
        queue({"setFeedbackLayout", context}, commands::set_feedback_layout(context, layout));
    }
    if (trigger) {
        strip.described = *trigger;
        queue({"setTriggerDescription", context},
              commands::set_trigger_description(context, *trigger));
    }
}

void Dials::disappeared(std::string_view context) {
    std::lock_guard lock(mutex_);
    // Frames already queued for the context stay there; take() then finds no strip and makes
    // nothing.
    if (const auto it = strips_.find(context); it != strips_.end()) strips_.erase(it);
}

bool Dials::on_screen(std::string_view context) const {
    std::lock_guard lock(mutex_);
    return strips_.find(context) != strips_.end();
}

void Dials::show(std::string_view context, const json::object& items) {
    std::optional<std::uint64_t> sender;
    {
        std::lock_guard lock(mutex_);
        const auto it = strips_.find(context);
        if (it == strips_.end()) return;
        Strip& strip = it->second;
        for (const auto& item : items) {
            const json::value* got = strip.shown.if_contains(item.key());
            if (got && *got == item.value()) {
                // Back to the value the dial has: with 5 shown and 7 pending, showing 5 again
                // drops the 7. Items not named in this call keep their state.
                strip.pending.erase(item.key());
            } else {
                strip.pending[item.key()] = item.value();
            }
        }
        sender = queue_due(clock_->now());
    }
    // Called after the block has released mutex_, as start_sender() requires.
    start_sender(sender);
}

void Dials::describe(std::string_view context, const TriggerDescription& trigger) {
    std::lock_guard lock(mutex_);
    const auto it = strips_.find(context);
    if (it == strips_.end() || it->second.described == trigger) return;
    it->second.described = trigger;
    queue({"setTriggerDescription", it->first},
          commands::set_trigger_description(context, trigger));
}

void Dials::queue_feedback(const std::string& context, Strip& strip) {
    strip.queued = true;
    // Holds only a weak reference and its own copy of the context, so a waiting entry neither
    // keeps this object alive nor points into strips_. It must run after the caller has released
    // mutex_, because take() locks it.
    auto make = [weak = weak_from_this(), context,
                 appearance = strip.appearance]() -> std::optional<std::string> {
        const auto self = weak.lock();
        if (!self) return std::nullopt;
        return self->take(context, appearance);
    };
    // Under a key of this appearance: one of an earlier appearance, still unsent, makes nothing
    // when taken and must not stand for this one.
    const auto pushed = commands_->push_made_on_take(
        {"setFeedback", context + '\n' + std::to_string(strip.appearance)}, std::move(make));
    if (pushed == CommandQueue::Push::failed) files::fatal("Cannot send message");
}

std::optional<std::uint64_t> Dials::queue_due(time_point now) {
    std::optional<time_point> next;
    for (auto& [context, strip] : strips_) {
        // A strip already queued needs nothing more: its maker will pick up the new changes too.
        if (strip.queued || strip.pending.empty()) continue;
        // Taken at 1000 ms and changed at 1030 ms, a strip is due at 1100 ms; one never taken is
        // due at once.
        const time_point due = strip.taken ? *strip.taken + feedback_interval : now;
        if (due <= now) {
            queue_feedback(context, strip);
        } else if (!next || due < *next) {
            next = due;
        }
    }
    return sender_.wake_at(next);
}

std::optional<std::string> Dials::take(const std::string& context, std::uint64_t appearance) {
    std::lock_guard lock(mutex_);
    const auto it = strips_.find(context);
    if (it == strips_.end() || it->second.appearance != appearance) return std::nullopt;
    Strip& strip = it->second;
    strip.queued = false;
    // The changes were undone while the frame waited. taken stays as it was, so this does not
    // start a new interval.
    if (strip.pending.empty()) return std::nullopt;
    std::string frame = commands::set_feedback(context, strip.pending);
    for (auto& item : strip.pending) strip.shown[item.key()] = std::move(item.value());
    strip.pending.clear();
    strip.taken = clock_->now();
    return frame;
}

asio::awaitable<void> Dials::send_later(std::shared_ptr<Dials> self, std::uint64_t number) {
    // The lambda may refer to self because the coroutine's own parameter keeps the object alive
    // until run() ends.
    co_await self->sender_.run(self->mutex_, *self->clock_, number,
                               [&self] { return self->queue_due(self->clock_->now()); });
}

void Dials::start_sender(std::optional<std::uint64_t> number) {
    if (!number) return;
    asio::co_spawn(executor_, send_later(shared_from_this(), *number),
                   async::report_failure("dial feedback"));
}

}  // namespace plugin::host
