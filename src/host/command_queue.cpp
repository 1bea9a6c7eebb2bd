/*
 * Queues frames from many producers for one consumer, replacing unsent frames by key. Entries get
 * consecutive positions: first_ is that of the front, and unsent_ maps a key to the position of
 * its newest entry, so lookups survive pops from the front. Producers change the queue under
 * mutex_ and call wake() after releasing it. pop() takes an entry under the lock, turns it into a
 * frame outside it, and sleeps on wake_ when nothing is queued.
 */
#include "host/command_queue.hpp"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/use_awaitable.hpp>

namespace plugin::host {
namespace asio = boost::asio;

// One buffered signal is enough, because pop() looks at the queue again after being woken: ten
// pushes before that need one signal, not ten.
CommandQueue::CommandQueue(asio::any_io_executor ex) : wake_(std::move(ex), 1) {}

std::optional<CommandQueue::Push> CommandQueue::refused() const {
    switch (state_) {
        case State::open:
            return std::nullopt;
        case State::ended:
            return Push::ended;
        case State::failed:
            return Push::failed;
    }
    return Push::failed;
}

CommandQueue::Push CommandQueue::push(std::string frame) {
    {
        std::lock_guard lock(mutex_);
        if (auto r = refused()) return *r;
        items_.push_back({std::move(frame), {}, std::nullopt});
    }
    wake();
    return Push::queued;
}

CommandQueue::Entry* CommandQueue::unsent(const Key& key) {
    const auto it = unsent_.find(key);
    if (it == unsent_.end()) return nullptr;
    // With first_ at 5 and the key at position 7, the entry is items_[2].
    return &items_[static_cast<std::size_t>(it->second - first_)];
}

void CommandQueue::append(Entry entry) {
    // The new entry's position: with first_ at 5 and three entries queued it is 8. An earlier
    // entry under the same key stays queued but can no longer be found by key.
    if (entry.key) unsent_.insert_or_assign(*entry.key, first_ + items_.size());
    items_.push_back(std::move(entry));
}

CommandQueue::Push CommandQueue::push(Key key, std::string frame) {
    {
        std::lock_guard lock(mutex_);
        if (auto r = refused()) return *r;
        // An entry with a maker has no stored frame to replace, so the new frame is appended
        // behind it.
        if (Entry* slot = unsent(key); slot && !slot->make) {
            slot->frame = std::move(frame);
            return Push::queued;
        }
        append({std::move(frame), {}, std::move(key)});
    }
    wake();
    return Push::queued;
}

CommandQueue::Push CommandQueue::push_followed(Key key, std::string frame, Key follow_key,
                                               std::string follow_up) {
    Push follow = Push::queued;
    {
        std::lock_guard lock(mutex_);
        if (auto r = refused()) return *r;
        if (Entry* slot = unsent(key); slot && !slot->make) {
            slot->frame = std::move(frame);
            return Push::pending;
        }
        if (Entry* earlier = unsent(follow_key)) {
            // The entry stays in the deque, since removing it would shift the positions behind it;
            // frame_of() skips it once taken.
            earlier->dropped = true;
            earlier->frame = {};
            follow = Push::pending;
        }
        append({std::move(frame), {}, std::move(key)});
        append({std::move(follow_up), {}, std::move(follow_key)});
    }
    wake();
    return follow;
}

CommandQueue::Push CommandQueue::push_made_on_take(Key key, Maker make) {
    {
        std::lock_guard lock(mutex_);
        if (auto r = refused()) return *r;
        if (Entry* slot = unsent(key); slot && slot->make) return Push::pending;
        append({{}, std::move(make), std::move(key)});
    }
    wake();
    return Push::queued;
}

CommandQueue::Entry* CommandQueue::unsent_last_of_context(const Key& key) {
    const auto it = unsent_.find(key);
    if (it == unsent_.end()) return nullptr;
    // The queue holds about one frame per key and command: this walk stays short.
    const auto at = static_cast<std::size_t>(it->second - first_);
    // The second half of a key is its context. Dropped entries don't count, as they will not be
    // sent.
    for (std::size_t i = at + 1; i < items_.size(); ++i) {
        const Entry& later = items_[i];
        if (!later.dropped && later.key && later.key->second == key.second) return nullptr;
    }
    return &items_[at];
}

CommandQueue::Push CommandQueue::push_mark(Key key, std::string frame) {
    {
        std::lock_guard lock(mutex_);
        if (auto r = refused()) return *r;
        if (Entry* mark = unsent_last_of_context(key)) {
            mark->frame = std::move(frame);
            return Push::queued;
        }
        append({std::move(frame), {}, std::move(key)});
    }
    wake();
    return Push::queued;
}

std::optional<CommandQueue::Entry> CommandQueue::take_front() {
    if (items_.empty()) return std::nullopt;
    Entry entry = std::move(items_.front());
    items_.pop_front();
    if (entry.key) {
        // A newer entry may have taken over the key: if positions 5 and 7 share it, taking 5
        // leaves the mapping to 7 in place.
        if (auto it = unsent_.find(*entry.key); it != unsent_.end() && it->second == first_) {
            unsent_.erase(it);
        }
    }
    ++first_;
    return entry;
}

// Both callers have released mutex_ by now, so a maker may itself push to this queue. On an empty
// result they move on to the next entry.
std::optional<std::string> CommandQueue::frame_of(Entry entry) {
    if (entry.dropped) return std::nullopt;
    if (entry.make) return entry.make();
    return std::move(entry.frame);
}

asio::awaitable<std::optional<std::string>> CommandQueue::pop() {
    for (;;) {
        std::optional<Entry> entry;
        {
            std::lock_guard lock(mutex_);
            entry = take_front();
            if (!entry && state_ != State::open) co_return std::nullopt;
        }
        if (entry) {
            if (auto frame = frame_of(std::move(*entry))) co_return frame;
            continue;
        }
        // A push between the unlock and this wait leaves its signal buffered, so the wait ends at
        // once.
        auto [ec] = co_await wake_.async_receive(asio::as_tuple(asio::use_awaitable));
        if (ec && ec != asio::experimental::error::channel_cancelled) co_return std::nullopt;
    }
}

std::optional<std::string> CommandQueue::try_pop() {
    for (;;) {
        std::optional<Entry> entry;
        {
            std::lock_guard lock(mutex_);
            entry = take_front();
        }
        if (!entry) return std::nullopt;
        if (auto frame = frame_of(std::move(*entry))) return frame;
    }
}

std::size_t CommandQueue::size() const {
    std::lock_guard lock(mutex_);
    return items_.size();
}

void CommandQueue::close() {
    {
        std::lock_guard lock(mutex_);
        // A failure already recorded is kept, whereas fail() overrides a normal end.
        if (state_ == State::open) state_ = State::ended;
    }
    wake();
}

void CommandQueue::fail() {
    {
        std::lock_guard lock(mutex_);
        state_ = State::failed;
    }
    wake();
}

bool CommandQueue::closed() const {
    std::lock_guard lock(mutex_);
    return state_ != State::open;
}

void CommandQueue::wake() {
    wake_.try_send(boost::system::error_code{});
}

}  // namespace plugin::host
