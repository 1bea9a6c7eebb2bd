#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace plugin::async {

// The draws of one kind of key (keys by context), made by one task while the kind has draws to
// do: the kind's drawer. A key is asked for, with the version of the data that asked for it,
// when something it shows may have changed; the drawer draws the keys asked for one after
// another, in the order asked, each from the data as it is when its draw begins. A key asked for
// again while it is drawn, for data newer than its draw read, is drawn once more after the keys
// asked for before; however often it was asked for meanwhile. Whatever comes while a kind draws
// gives it at most one more round, and one kind never draws on more than one thread at a time.
// The draw in progress is replaced then: its ticket tells it at its next step, and it sends
// nothing; an image never reaches the host after a newer one of its key. A draw that must wait
// for the network is parked: it waits in a task of its own while the drawer goes on with the
// other keys, and comes back to the drawer to be composed. The table holds the keys asked for
// since they were last forgotten: the keys on screen. Any thread; the mutex is held only for a
// lookup or an update, and while a ticket's sending queues.
class KeyDraws {
public:
    // A draw that waits for the network, handed back to the drawer when it has what it needs.
    struct Parked {
        virtual ~Parked() = default;
    };

    // One draw of one key, from next() to its end. Its end, when the key was asked for again
    // meanwhile, puts the key back in line.
    class Ticket {
    public:
        Ticket(Ticket&& other) noexcept;
        Ticket& operator=(Ticket&&) = delete;
        Ticket(const Ticket&) = delete;
        ~Ticket();

        const std::string& context() const { return context_; }
        // False once the key has been asked for newer data, or forgotten, since this draw began.
        bool current() const;
        // Calls `send` while the draw is current, as one step with that check, so that no newer
        // draw can begin in between. Whether `send` was called. `send` must only queue (it runs
        // under the table's mutex).
        template <class Send>
        bool send_if_current(Send&& send) const {
            if (!table_) return false;
            std::lock_guard lock(table_->mutex_);
            if (!table_->is_current(context_, serial_)) return false;
            send();
            return true;
        }

    private:
        friend class KeyDraws;
        Ticket(KeyDraws* table, std::string context, std::uint64_t serial)
            : table_(table), context_(std::move(context)), serial_(serial) {}

        KeyDraws* table_;
        std::string context_;
        std::uint64_t serial_;
    };

    // What the drawer does next: begin a draw of the ticket's key (no `parked`), or compose a
    // parked draw whose wait has ended.
    struct Job {
        Ticket ticket;
        std::unique_ptr<Parked> parked;
    };

    // Asks for a draw of `context` from data of `version` or newer: a draw in line, or one in
    // progress or ended that read the data at `version` or later, serves (the request of an
    // event whose task ran late asks for nothing). True when the kind's drawer is not running:
    // the caller starts it, and it then runs until next() gives none.
    bool request(std::string_view context, std::uint64_t version);
    // `context` has left the screen: it is not drawn until asked for again, and a draw of it in
    // progress is replaced.
    void forget(std::string_view context);
    // For the drawer, which read the data's version `version` just before: the next job; none
    // when there is none, and the drawer has ended (the next request, or a parked draw coming
    // back, starts another).
    std::optional<Job> next(std::uint64_t version);
    // A parked draw whose wait has ended, for the drawer to compose. True when the drawer is not
    // running: the caller starts it.
    bool resume(Ticket ticket, std::unique_ptr<Parked> parked);

    // How many keys the table holds.
    std::size_t keys() const;

private:
    struct Key {
        std::uint64_t wanted = 0;   // the newest version asked for since the key was forgotten
        std::uint64_t drawing = 0;  // the serial of the draw in progress; 0: none
        std::uint64_t version = 0;  // the version the draw in progress, or else the last, read
        bool drawn = false;         // the last draw ended current: the key shows `version`
        bool replaced = false;      // the draw in progress must send nothing
        bool queued = false;        // in line for a draw
    };
    // Caller holds mutex_.
    bool is_current(const std::string& context, std::uint64_t serial) const;
    bool start_drawer();
    void end(const std::string& context, std::uint64_t serial);

    mutable std::mutex mutex_;
    std::unordered_map<std::string, Key> keys_;  // mutex_
    std::deque<std::string> line_;               // mutex_: the keys queued, in order asked
    std::deque<Job> resumed_;                    // mutex_: parked draws back for composing
    std::uint64_t serials_ = 0;                  // mutex_
    bool drawer_ = false;                        // mutex_: the drawer runs
};

}  // namespace plugin::async
