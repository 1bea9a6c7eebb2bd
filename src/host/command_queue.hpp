#pragma once

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/experimental/concurrent_channel.hpp>
#include <boost/system/error_code.hpp>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace plugin::host {

// Command frames on their way to the host, first in first out: any number of producers on any
// thread, one consumer (the host connection's writer). Its size stays bounded by the keys on
// screen rather than by how fast events come: a frame pushed under a replace key takes the place
// of the unsent frame under the same key (a newer image of a key replaces the older one in its
// slot), a frame pushed with a follow-up (a key's settings and the read of them) takes the place
// of the unsent one and keeps one follow-up after it, and a frame made on take (the whole global
// settings) is queued at most once while unsent, and a key's mark (showOk, showAlert) pushed while
// its unsent mark is the last frame queued for that key takes that mark's place. Everything else
// keeps its order.
class CommandQueue {
public:
    // What a push did with the frame.
    enum class Push {
        queued,   // appended, or put in the place of the unsent frame under the same key
        pending,  // a frame made on take under that key is unsent already: it stands for this
        ended,    // the connection has ended normally: the frame is dropped
        failed,   // the connection has failed: the frame is dropped
    };
    // A replace key: the command's kind and the context it is for.
    using Key = std::pair<std::string, std::string>;
    // Makes a frame when the writer takes it; none skips it.
    using Maker = std::function<std::optional<std::string>()>;

    explicit CommandQueue(boost::asio::any_io_executor ex);

    Push push(std::string frame);
    // Puts `frame` in the place of the unsent frame under `key`, or appends it.
    Push push(Key key, std::string frame);
    // Puts `frame` in the place of the unsent frame under `key`, whose follow-up still comes
    // after it, and returns pending. Otherwise appends `frame`, then `follow_up` under
    // `follow_key`: an unsent follow-up under that key, now before the frame, is dropped (pending:
    // the new one stands for it), else the new one is counted (queued).
    Push push_followed(Key key, std::string frame, Key follow_key, std::string follow_up);
    // Appends a frame that `make` writes when the writer takes it, unless one under `key` is
    // unsent (then returns pending). `make` runs on the writer's thread, without the queue's lock.
    Push push_made_on_take(Key key, Maker make);
    // Puts `frame`, a mark under `key` (kind and context), in the place of the unsent mark under
    // `key` when no frame queued under another key of the same context comes after that mark;
    // otherwise appends it. A key's marks thus never queue twice in a row, and a mark pushed
    // after another command of its key still comes after that command.
    Push push_mark(Key key, std::string frame);

    // Takes the oldest frame, waiting for one; nothing once the queue is closed and empty.
    boost::asio::awaitable<std::optional<std::string>> pop();
    // Takes the oldest frame if there is one, without waiting.
    std::optional<std::string> try_pop();
    // Number of unsent frames.
    std::size_t size() const;

    // The connection has ended normally: later pushes are dropped quietly; pop drains what is
    // left, then yields nothing.
    void close();
    // The connection has failed: as close, but later pushes report failed.
    void fail();
    bool closed() const;

private:
    struct Entry {
        std::string frame;
        Maker make;
        std::optional<Key> key;
        bool dropped = false;  // taken without being sent
    };
    // Caller holds mutex_.
    std::optional<Push> refused() const;
    std::optional<Entry> take_front();
    // The unsent entry under `key`, if any.
    Entry* unsent(const Key& key);
    // The unsent entry under `key` if no entry queued after it is for the same context.
    Entry* unsent_last_of_context(const Key& key);
    void append(Entry entry);
    static std::optional<std::string> frame_of(Entry entry);
    void wake();

    mutable std::mutex mutex_;
    std::deque<Entry> items_;                           // mutex_
    std::uint64_t first_ = 0;                           // mutex_: position of items_.front()
    std::map<Key, std::uint64_t, std::less<>> unsent_;  // mutex_: key -> position
    enum class State { open, ended, failed } state_ = State::open;  // mutex_
    boost::asio::experimental::concurrent_channel<void(boost::system::error_code)> wake_;
};

}  // namespace plugin::host
