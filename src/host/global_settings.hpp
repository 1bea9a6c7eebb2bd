#pragma once

#include <boost/asio/awaitable.hpp>
#include <boost/json/object.hpp>
#include <boost/json/value.hpp>
#include <boost/json/value_to.hpp>
#include <chrono>
#include <cstddef>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "async/async_latch.hpp"
#include "host/data_version.hpp"
#include "host/host_event.hpp"

namespace plugin::host {

// The largest global settings document the plugin writes, serialized. Real documents are a few
// kilobytes; this leaves room for many whole summaries while the host's echo stays far below the
// size of frame the plugin reads from the host.
inline constexpr std::size_t global_settings_limit = 4 * 1024 * 1024;

// The plugin's copy of the global settings document: the host's stored document and its echoes
// merged in, the plugin's own writes (whose members keep the plugin's value: the plugin is the
// only writer of the document, so an echo can only be as new as the copy or older), read member
// by member without copying the rest. It is loaded once the host's stored document is in. Every
// change counts in `version`. Any thread; its locks are held only for a read or a write
// (docs/ARCHITECTURE.md, "Locks and their order").
class GlobalSettings {
public:
    // `version` outlives the document.
    explicit GlobalSettings(DataVersion& version) : version_(version) {}

    // A copy of the whole document.
    boost::json::object object() const;
    // A copy of the member `key`, the rest left uncopied; none when absent.
    std::optional<boost::json::value> member(std::string_view key) const;
    // The text under `key` in the object member `member`, read under the lock with nothing else
    // copied; none when either is absent or of another kind.
    std::optional<std::string> text(std::string_view member, std::string_view key) const;
    // The member `key` read as T; none when absent or null (no data yet) and when it does not
    // fit T.
    template <class T>
    std::optional<T> member_as(std::string_view key) const {
        auto v = member(key);
        if (!v || v->is_null()) return std::nullopt;
        auto r = boost::json::try_value_to<T>(*v);
        if (!r) return std::nullopt;
        return std::move(*r);
    }
    // The whole document read as T; none when it does not fit T.
    template <class T>
    std::optional<T> as() const {
        auto r = boost::json::try_value_to<T>(boost::json::value(object()));
        if (!r) return std::nullopt;
        return std::move(*r);
    }

    // Waits until the host's stored document has been merged for the first time.
    boost::asio::awaitable<void> loaded() const;
    // The same for at most `patience`: true once it has been merged, false when `patience`
    // passes first.
    boost::asio::awaitable<bool> loaded_within(std::chrono::steady_clock::duration patience) const;

    // Merges the host's document (nothing queued) and opens the loaded latch.
    void merge(const boost::json::object& settings);
    // For the reader, with a didReceiveGlobalSettings it has just decoded: moves the event's
    // document into the one document waiting to be merged, whose later members replace earlier
    // ones. True when the task of an earlier echo, waiting to run or still running, will merge
    // it (merge_arrived, merge_folded), so the event needs no task of its own; false when the
    // event's task is to take it, and is the echoes' task from then until its end_turn. However
    // many echoes arrive while their task works, one document and one task wait.
    bool fold(HostEvent& event);
    // For the task of a didReceiveGlobalSettings: merges the event's own document (one the
    // reader did not fold) and then the waiting one, which it clears, and opens the loaded
    // latch. Merges keep the order in which their documents arrived.
    void merge_arrived(const HostEvent& event);
    // For the echoes' task while it runs: merges the waiting document, if any, and clears it;
    // whether there was one.
    bool merge_folded();
    // For the echoes' task when it is done: true when a document waits (the task merges it and
    // goes on); false when none does, and the task's turn has ended: the next echo needs a task
    // again.
    bool end_turn();
    // For the echoes' task that fails: its turn ends; a document waiting goes to the next
    // echo's task.
    void abandon_turn();

    // The plugin's own write of `members`: unless the document would grow past
    // global_settings_limit, stores them and then, still under the lock, calls `queue`, which
    // queues the document's setGlobalSettings; true then. A write that would grow the document
    // past the limit is refused with one line on standard error and leaves it as it was.
    template <class Queue>
    bool write(boost::json::object members, Queue&& queue) {
        std::unique_lock lock(mutex_);
        if (!store_written(members)) {
            lock.unlock();
            refused();
            return false;
        }
        queue();
        return true;
    }
    // The setGlobalSettings command of `plugin_uuid` carrying the whole document as it is now.
    std::string set_command(std::string_view plugin_uuid) const;

private:
    // Sets the member `key` to `value`, of `bytes` serialized. Caller holds mutex_.
    void set_member(const std::string& key, boost::json::value value, std::size_t bytes);
    // Merges `settings` as merge does, leaving the latch as it is. Takes mutex_.
    void merge_members(const boost::json::object& settings);
    // Stores the plugin's `members` unless the document would grow past the limit; caller holds
    // mutex_.
    bool store_written(boost::json::object& members);
    static void refused();

    DataVersion& version_;
    mutable async::AsyncLatch loaded_;

    // The document of the didReceiveGlobalSettings events that arrived since an event task last
    // took it: folded by the reader, merged by one task. Held while a task takes and merges it.
    std::mutex echo_mutex_;
    std::optional<boost::json::object> pending_echo_;  // echo_mutex_
    bool echo_task_ = false;                           // echo_mutex_: the echoes' task runs

    mutable std::mutex mutex_;
    boost::json::object document_;                               // mutex_
    std::unordered_map<std::string, std::size_t> member_bytes_;  // mutex_
    std::size_t all_member_bytes_ = 0;                           // mutex_
    std::unordered_set<std::string> written_;                    // mutex_: members we wrote
};

// Bytes of `"key":value` in a serialized object, counted without building the text.
std::size_t member_size(std::string_view key, const boost::json::value& value);

// Bytes of a serialized object of `members` members whose `"key":value` texts take
// `member_bytes`.
std::size_t document_size(std::size_t members, std::size_t member_bytes);

}  // namespace plugin::host
