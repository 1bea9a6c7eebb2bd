#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

namespace plugin::async {

// Orders the draws of each key (by context) so that a slow draw that ends after a newer one
// cannot overwrite the newer image: a draw takes a ticket when it starts, and only the ticket
// of the newest draw of its key still lets its image be sent. The table holds only keys with a
// draw in progress. Any thread; its mutex is held only for a lookup or an update.
class KeyDraws {
public:
    class Ticket {
    public:
        Ticket(Ticket&& other) noexcept;
        Ticket& operator=(Ticket&&) = delete;
        Ticket(const Ticket&) = delete;
        ~Ticket();

        // Calls `send` when no draw of this key started after this one, as one step with that
        // check, so that no newer draw can send in between. Whether `send` was called. `send`
        // must only queue (it runs under the table's mutex).
        template <class Send>
        bool send_if_newest(Send&& send) const {
            if (!table_) return false;
            std::lock_guard lock(table_->mutex_);
            const auto it = table_->keys_.find(context_);
            if (it == table_->keys_.end() || it->second.newest != generation_) return false;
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

    // Starts a draw of the key `context`; every draw of it started earlier is outdated.
    Ticket begin(std::string_view context);

    // How many keys have a draw in progress.
    std::size_t keys_drawing() const;

private:
    struct Key {
        std::uint64_t newest = 0;     // generation of the latest draw begun
        std::size_t in_progress = 0;  // its tickets alive
    };
    void end(const std::string& context);

    mutable std::mutex mutex_;
    std::unordered_map<std::string, Key> keys_;
};

// The process-wide table of the drawing actions.
KeyDraws& key_draws();

}  // namespace plugin::async
