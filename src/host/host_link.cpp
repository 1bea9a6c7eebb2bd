#include "host/host_link.hpp"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <boost/json/serializer.hpp>
#include <map>
#include <mutex>
#include <unordered_map>
#include <unordered_set>

#include "async/async_latch.hpp"
#include "files/fatal.hpp"
#include "files/write_line.hpp"
#include "host/host_commands.hpp"

namespace plugin::host {
namespace json = boost::json;

namespace {

// A context's cached settings: where they stand in the sequence, and how many getSettings
// answers to our own writes are still due.
struct SettingsEntry {
    json::value value;
    std::uint64_t sequence = 0;
    unsigned answers_due = 0;
};

// Bytes of `v` serialized, counted without building the text.
template <class T>
std::size_t serialized_size(const T& v) {
    json::serializer sr;
    sr.reset(&v);
    char chunk[4096];
    std::size_t n = 0;
    while (!sr.done()) n += sr.read(chunk, sizeof chunk).size();
    return n;
}

// Bytes of `"key":value` in a serialized object.
std::size_t member_size(std::string_view key, const json::value& value) {
    json::serializer sr;
    sr.reset(key);
    char chunk[256];
    std::size_t n = 0;
    while (!sr.done()) n += sr.read(chunk, sizeof chunk).size();
    return n + 1 + serialized_size(value);
}

std::size_t document_size(std::size_t members, std::size_t member_bytes) {
    return 2 + member_bytes + (members > 0 ? members - 1 : 0);
}

}  // namespace

struct HostLink::State {
    State(boost::asio::any_io_executor ex, std::string uuid, std::shared_ptr<CommandQueue> cmds,
          std::shared_ptr<CompanionQueue> comp, std::shared_ptr<const async::Clock> clk)
        : plugin_uuid(std::move(uuid)),
          commands(std::move(cmds)),
          companion(std::move(comp)),
          clock(std::move(clk)),
          contexts_lock(ex),
          press_lock(std::move(ex)) {}

    const std::string plugin_uuid;
    const std::shared_ptr<CommandQueue> commands;
    const std::shared_ptr<CompanionQueue> companion;
    const std::shared_ptr<const async::Clock> clock;
    std::atomic<std::uint64_t> sequence{0};

    async::AsyncMutex contexts_lock;
    std::map<std::string, std::vector<std::string>, std::less<>> visible;  // contexts_lock

    // Lock order: settings_mutex, then the command queue's (commands are queued under it so
    // that the cache and the host see our writes in the same order).
    std::mutex settings_mutex;
    std::unordered_map<std::string, SettingsEntry> settings;  // settings_mutex

    // Lock order: global_mutex, then the command queue's.
    std::mutex global_mutex;
    json::object global;                                        // global_mutex
    std::unordered_map<std::string, std::size_t> member_bytes;  // global_mutex
    std::size_t all_member_bytes = 0;                           // global_mutex
    std::unordered_set<std::string> written;                    // global_mutex
    async::AsyncLatch global_loaded;

    async::AsyncMutex press_lock;
    std::unordered_map<std::string, KeyPressRecord> presses;  // press_lock

    std::mutex redraw_mutex;
    bool redraw_running = false;  // redraw_mutex
    bool redraw_pending = false;  // redraw_mutex

    std::mutex releases_mutex;
    std::unordered_map<std::string, std::uint64_t> releases;   // releases_mutex
    std::unordered_map<std::string, std::uint64_t> key_downs;  // releases_mutex

    // Caller holds global_mutex.
    void set_member(const std::string& key, json::value value, std::size_t bytes) {
        auto [it, added] = member_bytes.try_emplace(key, bytes);
        if (!added) {
            all_member_bytes -= it->second;
            it->second = bytes;
        }
        all_member_bytes += bytes;
        global[key] = std::move(value);
    }
};

HostLink::HostLink(boost::asio::any_io_executor ex, std::string plugin_uuid,
                   std::shared_ptr<CommandQueue> commands,
                   std::shared_ptr<CompanionQueue> companion,
                   std::shared_ptr<const async::Clock> clock)
    : state_(std::make_shared<State>(std::move(ex), std::move(plugin_uuid), std::move(commands),
                                     std::move(companion), std::move(clock))) {}

const std::string& HostLink::plugin_uuid() const {
    return state_->plugin_uuid;
}

namespace {

// A command refused after the connection ended normally is dropped: the process is ending with
// the connection's own status. After a failed connection it stops the process.
void check_pushed(CommandQueue::Push pushed) {
    if (pushed == CommandQueue::Push::failed) files::fatal("Cannot send message");
}

}  // namespace

void HostLink::queue_command(std::string frame) const {
    check_pushed(state_->commands->push(std::move(frame)));
}

void HostLink::queue_command(std::string_view kind, std::string_view context,
                             std::string frame) const {
    check_pushed(
        state_->commands->push({std::string(kind), std::string(context)}, std::move(frame)));
}

void HostLink::set_title(std::string_view context, std::string_view title) const {
    queue_command("setTitle", context, commands::set_title(context, title));
}

void HostLink::set_image(std::string_view context, const std::optional<std::string>& image) const {
    queue_command("setImage", context, commands::set_image(context, image));
}

void HostLink::set_state(std::string_view context, std::int32_t state) const {
    queue_command("setState", context, commands::set_state(context, state));
}

void HostLink::show_ok(std::string_view context) const {
    queue_command(commands::show_ok(context));
}

void HostLink::show_alert(std::string_view context) const {
    queue_command(commands::show_alert(context));
}

void HostLink::set_settings(std::string_view context, const json::value& settings) const {
    std::lock_guard lock(state_->settings_mutex);
    SettingsEntry& entry = state_->settings[std::string(context)];
    entry.value = settings;
    entry.sequence = next_sequence();
    ++entry.answers_due;
    queue_command(commands::set_settings(context, settings));
    queue_command(commands::get_settings(context));
}

std::optional<json::value> HostLink::settings_value(std::string_view context) const {
    std::lock_guard lock(state_->settings_mutex);
    auto it = state_->settings.find(std::string(context));
    if (it == state_->settings.end()) return std::nullopt;
    return it->second.value;
}

boost::asio::awaitable<void> HostLink::set_global_settings(json::object members) const {
    auto state = state_;
    co_await state->global_loaded.wait();
    std::unique_lock lock(state->global_mutex);

    // The document's size after this write, member by member, before anything changes.
    std::vector<std::size_t> sizes;
    sizes.reserve(members.size());
    std::size_t count = state->global.size();
    std::size_t bytes = state->all_member_bytes;
    for (const auto& [key, value] : members) {
        sizes.push_back(member_size(key, value));
        if (auto it = state->member_bytes.find(key); it != state->member_bytes.end()) {
            bytes -= it->second;
        } else {
            ++count;
        }
        bytes += sizes.back();
    }
    const std::size_t before = document_size(state->global.size(), state->all_member_bytes);
    const std::size_t after = document_size(count, bytes);
    if (after > global_settings_limit && after > before) {
        lock.unlock();
        files::write_line(STDERR_FILENO, "global settings not written: the document would exceed " +
                                             std::to_string(global_settings_limit) + " bytes");
        co_return;
    }

    std::size_t i = 0;
    for (auto& [key, value] : members) {
        const std::string name(key);
        state->set_member(name, std::move(value), sizes[i++]);
        state->written.insert(name);
    }
    // The document is serialized when the writer takes it: one unsent setGlobalSettings carries
    // every write made until then.
    auto make = [weak = std::weak_ptr<State>(state)]() -> std::optional<std::string> {
        auto s = weak.lock();
        if (!s) return std::nullopt;
        std::lock_guard made_lock(s->global_mutex);
        return commands::set_global_settings(s->plugin_uuid, s->global);
    };
    const auto pushed =
        state->commands->push_made_on_take({"setGlobalSettings", state->plugin_uuid}, make);
    check_pushed(pushed);
    if (pushed == CommandQueue::Push::queued) {
        check_pushed(state->commands->push(commands::get_global_settings(state->plugin_uuid)));
    }
}

json::object HostLink::global_settings_object() const {
    std::lock_guard lock(state_->global_mutex);
    return state_->global;
}

std::optional<json::value> HostLink::global_member(std::string_view key) const {
    std::lock_guard lock(state_->global_mutex);
    const json::value* member = state_->global.if_contains(key);
    if (!member) return std::nullopt;
    return *member;
}

boost::asio::awaitable<std::vector<std::string>> HostLink::visible_contexts(
    std::string_view action) const {
    auto state = state_;
    auto guard = co_await state->contexts_lock.lock();
    auto it = state->visible.find(action);
    if (it == state->visible.end()) co_return std::vector<std::string>{};
    co_return it->second;
}

void HostLink::send_to_companion(std::string text) const {
    state_->companion->push(std::move(text));
}

boost::asio::awaitable<void> HostLink::global_settings_loaded() const {
    auto state = state_;  // keeps the latch alive while this waits
    co_await state->global_loaded.wait();
}

void HostLink::stamp_arrival(HostEvent& event) const {
    event.arrived = state_->clock->now();
    if (event.kind == EventKind::key_down) {
        std::lock_guard lock(state_->releases_mutex);
        event.sequence = next_sequence();
        state_->key_downs[event.context] = event.sequence;
        return;
    }
    if (event.kind != EventKind::key_up) {
        event.sequence = next_sequence();
        return;
    }
    // Numbered and noted at once, so that a long press decided meanwhile sees it or comes after.
    std::lock_guard lock(state_->releases_mutex);
    event.sequence = next_sequence();
    std::uint64_t& released = state_->releases[event.context];
    const std::uint64_t pressed = state_->key_downs[event.context];
    event.down_sequence = pressed > released ? pressed : 0;
    released = event.sequence;
}

std::uint64_t HostLink::next_sequence() const {
    return ++state_->sequence;
}

const async::Clock& HostLink::clock() const {
    return *state_->clock;
}

boost::asio::awaitable<async::AsyncMutex::Guard> HostLink::lock_contexts() const {
    auto state = state_;
    co_return co_await state->contexts_lock.lock();
}

void HostLink::add_visible(const std::string& action, const std::string& context) const {
    state_->visible[action].push_back(context);
}

void HostLink::remove_visible(const std::string& action, const std::string& context) const {
    auto it = state_->visible.find(action);
    if (it == state_->visible.end()) return;
    std::erase(it->second, context);
}

void HostLink::take_settings(const HostEvent& event) const {
    std::lock_guard lock(state_->settings_mutex);
    auto [it, added] = state_->settings.try_emplace(event.context);
    SettingsEntry& entry = it->second;
    if (!added) {
        if (event.kind == EventKind::did_receive_settings && entry.answers_due > 0) {
            --entry.answers_due;
        }
        // A write of ours stands until the host has answered its getSettings.
        if (entry.answers_due > 0) return;
        if (event.sequence < entry.sequence) return;
    }
    entry.value = event.settings();
    entry.sequence = event.sequence;
}

void HostLink::store_settings(const std::string& context, json::value settings) const {
    std::lock_guard lock(state_->settings_mutex);
    SettingsEntry& entry = state_->settings[context];
    entry.value = std::move(settings);
    entry.sequence = next_sequence();
}

void HostLink::merge_global_settings(const json::object& settings) const {
    {
        std::lock_guard lock(state_->global_mutex);
        for (const auto& [key, value] : settings) {
            const std::string name(key);
            if (state_->written.contains(name)) continue;
            state_->set_member(name, value, member_size(key, value));
        }
    }
    state_->global_loaded.open();
}

bool HostLink::begin_redraw() const {
    std::lock_guard lock(state_->redraw_mutex);
    if (state_->redraw_running) {
        state_->redraw_pending = true;
        return false;
    }
    state_->redraw_running = true;
    return true;
}

bool HostLink::redraw_again() const {
    std::lock_guard lock(state_->redraw_mutex);
    if (state_->redraw_pending) {
        state_->redraw_pending = false;
        return true;
    }
    state_->redraw_running = false;
    return false;
}

void HostLink::end_redraw() const {
    std::lock_guard lock(state_->redraw_mutex);
    state_->redraw_running = false;
    state_->redraw_pending = false;
}

boost::asio::awaitable<async::AsyncMutex::Guard> HostLink::lock_presses() const {
    auto state = state_;
    co_return co_await state->press_lock.lock();
}

std::optional<KeyPressRecord> HostLink::press_record(const std::string& context) const {
    auto it = state_->presses.find(context);
    if (it == state_->presses.end()) return std::nullopt;
    return it->second;
}

bool HostLink::store_press_record(const std::string& context, KeyPressRecord record) const {
    auto [it, added] = state_->presses.try_emplace(context, record);
    if (added) return true;
    if (it->second.sequence > record.sequence) return false;
    it->second = record;
    return true;
}

bool HostLink::released_since(const std::string& context, std::uint64_t since) const {
    std::lock_guard lock(state_->releases_mutex);
    auto it = state_->releases.find(context);
    return it != state_->releases.end() && it->second > since;
}

std::optional<std::uint64_t> HostLink::long_press_sequence(const std::string& context,
                                                           std::uint64_t since) const {
    std::lock_guard lock(state_->releases_mutex);
    auto it = state_->releases.find(context);
    if (it != state_->releases.end() && it->second > since) return std::nullopt;
    return next_sequence();
}

}  // namespace plugin::host
