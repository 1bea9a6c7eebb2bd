#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace plugin::async {

// The draws of one kind of key (keys by context). A key is asked for when something it shows may
// have changed, and drawn by a task of its own, its drawer, one draw after another. A key asked for
// while it is drawn is drawn once more after that draw, however often it was asked for meanwhile,
// and the draw in progress is replaced: its ticket tells it at its next step, and it sends
// nothing. So whatever comes while a key is drawn gives it at most one more draw, keys are drawn
// side by side, and an image never reaches the host after a newer one of its key. The table holds
// only keys that are drawn. Any thread; the mutex is held only for a lookup or an update, and
// while a ticket's sending queues.
class KeyDraws {
public:
    // One draw of one key, from next() to its end.
    class Ticket {
    public:
        Ticket(Ticket&& other) noexcept;
        Ticket& operator=(Ticket&&) = delete;
        Ticket(const Ticket&) = delete;
        ~Ticket();

        const std::string& context() const { return context_; }
        // False once the key has been asked for again, or forgotten, since this draw began.
        bool current() const;
        // Calls `send` while the draw is current, as one step with that check, so that no newer
        // draw can begin in between. Whether `send` was called. `send` must only queue (it runs
        // under the table's mutex).
        template <class Send>
        bool send_if_current(Send&& send) const {
            if (!table_) return false;
            std::lock_guard lock(table_->mutex_);
            if (!table_->is_current(context_, generation_)) return false;
            send();
            return true;
        }

    private:
        friend class KeyDraws;
        Ticket(KeyDraws* table, std::string context, std::uint64_t generation)
            : table_(table), context_(std::move(context)), generation_(generation) {}

        KeyDraws* table_;
        std::string context_;
        std::uint64_t generation_;
    };

    // Asks for a draw of `context`. When no draw of it is in progress, the ticket of a new one,
    // which the caller draws in a task of its own (the key's drawer); otherwise none, and the draw
    // in progress is replaced.
    std::optional<Ticket> request(std::string_view context);
    // `context` has left the screen: a draw of it in progress is replaced and none follows.
    void forget(std::string_view context);
    // For the key's drawer, whose draw with `done` has ended: the ticket of the draw asked for
    // meanwhile; none when none was, and the drawer has ended (the next request starts another).
    std::optional<Ticket> again(Ticket& done);

    // How many keys are drawn.
    std::size_t keys() const;

private:
    struct Key {
        std::uint64_t generation = 0;  // bumped by every request: the draws begun before are old
        bool again = false;            // asked for while drawn
    };
    // Caller holds mutex_.
    bool is_current(const std::string& context, std::uint64_t generation) const;
    void end(const std::string& context);

    mutable std::mutex mutex_;
    std::unordered_map<std::string, Key> keys_;  // mutex_: the keys with a drawer
};

}  // namespace plugin::async
