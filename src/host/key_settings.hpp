#pragma once

#include <atomic>
#include <boost/json/value.hpp>
#include <boost/json/value_to.hpp>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "host/data_version.hpp"
#include "host/host_event.hpp"

namespace plugin::host {

// The settings of each key (context) as the plugin knows them: taken from the host's events in
// the order they arrived, and written by the plugin, whose writes stand until the host has
// answered them. Every change counts in `version`. Any thread; its lock is held only for a read
// or a write (docs/ARCHITECTURE.md, "Locks and their order").
class KeySettings {
public:
    // `version` outlives the cache.
    explicit KeySettings(DataVersion& version) : version_(version) {}

    // The next number of the sequence that orders the host's events (stamped as they arrive) and
    // the plugin's own writes.
    std::uint64_t next_sequence() { return ++sequence_; }

    // The cached settings of `context`; none when it has no entry.
    std::optional<boost::json::value> value(std::string_view context) const;
    // The cached settings read as T; none when absent or when they do not fit T.
    template <class T>
    std::optional<T> read(std::string_view context) const {
        auto v = value(context);
        if (!v) return std::nullopt;
        auto r = boost::json::try_value_to<T>(*v);
        if (!r) return std::nullopt;
        return std::move(*r);
    }

    // The settings of a willAppear or didReceiveSettings: cached unless the cache holds newer
    // ones (a later arrival, or a write of ours whose answer is still due). A didReceiveSettings
    // counts as the answer to one of our getSettings; the last answer lands.
    void take(const HostEvent& event);
    // Caches `settings` as if the host had sent them now.
    void store(const std::string& context, boost::json::value settings);
    // The plugin's own write: caches `settings` at once and then, still under the lock, calls
    // `queue`, which queues the write to the host and the read after it and returns whether it
    // queued a read the host is yet to answer. Until the host has answered the last of these
    // reads, no settings from the host replace the written ones.
    template <class Queue>
    void write(std::string_view context, const boost::json::value& settings, Queue&& queue) {
        std::lock_guard lock(mutex_);
        Entry& entry = written(context, settings);
        if (queue()) ++entry.answers_due;
    }

private:
    // A context's settings: where they stand in the sequence, and how many answers to our own
    // writes are still due.
    struct Entry {
        boost::json::value value;
        std::uint64_t sequence = 0;
        unsigned answers_due = 0;
    };
    // Stores the plugin's `settings` of `context`; the caller holds mutex_.
    Entry& written(std::string_view context, const boost::json::value& settings);

    DataVersion& version_;
    std::atomic<std::uint64_t> sequence_{0};
    mutable std::mutex mutex_;
    std::unordered_map<std::string, Entry> entries_;  // mutex_
};

}  // namespace plugin::host
