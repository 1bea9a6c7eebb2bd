#pragma once

#include <atomic>
#include <boost/json/object.hpp>
#include <boost/json/value.hpp>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "async/async_latch.hpp"
#include "async/async_rw_lock.hpp"
#include "async/clock.hpp"
#include "host/command_queue.hpp"
#include "host/companion_queue.hpp"
#include "host/companion_status.hpp"
#include "host/dispatch_link.hpp"

namespace plugin::host {

// A context's cached settings: where they stand in the sequence, and how many getSettings
// answers to our own writes are still due.
struct SettingsEntry {
    boost::json::value value;
    std::uint64_t sequence = 0;
    unsigned answers_due = 0;
};

// The state every copy of a HostLink (and every DispatchLink made from one) shares. Internal to
// the host layer.
//
// Lock order: contexts_lock is outermost; settings_mutex and global_mutex are taken inside it
// (never the other way round) and only for the moment of a read or write, and the command
// queue's lock inside them (commands are queued under them so that the caches and the host see
// our writes in the same order); echo_mutex is taken alone by the reader, and outside
// global_mutex by the task that merges; press_lock is never held together with contexts_lock,
// and presses_mutex only for a moment, alone or inside press_lock.
struct LinkState {
    LinkState(std::string uuid, std::shared_ptr<CommandQueue> cmds,
              std::shared_ptr<CompanionQueue> comp, std::shared_ptr<const async::Clock> clk)
        : plugin_uuid(std::move(uuid)),
          commands(std::move(cmds)),
          companion(std::move(comp)),
          clock(std::move(clk)),
          companion_status(std::make_shared<CompanionStatus>(commands, clock)) {}

    const std::string plugin_uuid;
    const std::shared_ptr<CommandQueue> commands;
    const std::shared_ptr<CompanionQueue> companion;
    const std::shared_ptr<const async::Clock> clock;
    // The link to the web app as the settings pages show it; its lock is taken alone.
    const std::shared_ptr<CompanionStatus> companion_status;
    std::atomic<std::uint64_t> sequence{0};
    // Counts the changes of the settings caches and the global settings cache, each counted
    // after it is made, under its mutex: data read after the count was read holds every change
    // counted so far.
    std::atomic<std::uint64_t> data_version{0};

    async::AsyncRwLock contexts_lock;                                      // taken exclusively only
    std::map<std::string, std::vector<std::string>, std::less<>> visible;  // contexts_lock

    std::mutex settings_mutex;
    std::unordered_map<std::string, SettingsEntry> settings;  // settings_mutex

    // The document of the didReceiveGlobalSettings events that arrived since an event task last
    // took it: folded by the reader, merged by one task. Held while a task takes and merges it.
    std::mutex echo_mutex;
    std::optional<boost::json::object> pending_echo;  // echo_mutex

    std::mutex global_mutex;
    boost::json::object global;                                 // global_mutex
    std::unordered_map<std::string, std::size_t> member_bytes;  // global_mutex
    std::size_t all_member_bytes = 0;                           // global_mutex
    std::unordered_set<std::string> written;                    // global_mutex
    async::AsyncLatch global_loaded;

    async::AsyncRwLock press_lock;  // taken exclusively only

    std::mutex presses_mutex;
    std::unordered_map<std::string, KeyPressRecord> presses;  // presses_mutex

    // The next number of the sequence shared by arrivals and the plugin's own writes.
    std::uint64_t next_sequence() { return ++sequence; }
    // Counts a change of the cached data; caller holds the mutex of what changed.
    void data_changed() { ++data_version; }

    // Sets the global member `key` to `value`, of `bytes` serialized. Caller holds global_mutex.
    void set_member(const std::string& key, boost::json::value value, std::size_t bytes);
};

// Bytes of `"key":value` in a serialized object, counted without building the text.
std::size_t member_size(std::string_view key, const boost::json::value& value);

// Bytes of a serialized object of `members` members whose `"key":value` texts take
// `member_bytes`.
std::size_t document_size(std::size_t members, std::size_t member_bytes);

}  // namespace plugin::host
