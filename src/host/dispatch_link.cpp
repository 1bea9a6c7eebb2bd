#include "host/dispatch_link.hpp"

#include <algorithm>
#include <chrono>
#include <mutex>

#include "host/dispatch.hpp"
#include "host/link_state.hpp"

namespace plugin::host {
namespace json = boost::json;

DispatchLink::DispatchLink(const HostLink& link) : state_(link.state_) {}

void DispatchLink::stamp_arrival(HostEvent& event) const {
    event.arrived = state_->clock->now();
    if (event.kind != EventKind::key_down && event.kind != EventKind::key_up) {
        event.sequence = state_->next_sequence();
        return;
    }
    // Numbered and decided at once, so that a long press decided meanwhile sees the release or
    // comes before it.
    std::lock_guard lock(state_->presses_mutex);
    event.sequence = state_->next_sequence();
    KeyPressRecord& record = state_->presses[event.context];
    if (event.kind == EventKind::key_down) {
        record.down = event.sequence;
        return;
    }
    event.down_sequence = record.down > record.released ? record.down : 0;
    if (record.timestamp) {
        const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
            event.arrived - *record.timestamp);
        event.double_press = elapsed.count() < double_press_window_ms;
    }
    event.ends_long_press = record.long_press_fired;
    record.released = event.sequence;
    record.timestamp = event.arrived;
    record.long_press_fired = false;
}

const async::Clock& DispatchLink::clock() const {
    return *state_->clock;
}

boost::asio::awaitable<async::AsyncRwLock::Guard> DispatchLink::lock_contexts() const {
    auto state = state_;
    co_return co_await state->contexts_lock.lock();
}

void DispatchLink::add_visible(const std::string& action, const std::string& context) const {
    state_->visible[action].push_back(context);
}

void DispatchLink::remove_visible(const std::string& action, const std::string& context) const {
    auto it = state_->visible.find(action);
    if (it == state_->visible.end()) return;
    std::erase(it->second, context);
}

void DispatchLink::take_settings(const HostEvent& event) const {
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
    state_->data_changed();
}

void DispatchLink::store_settings(const std::string& context, json::value settings) const {
    std::lock_guard lock(state_->settings_mutex);
    SettingsEntry& entry = state_->settings[context];
    entry.value = std::move(settings);
    entry.sequence = state_->next_sequence();
    state_->data_changed();
}

namespace {

// Merges `settings` into the cache as merge_global_settings does, leaving the latch as it is.
// Counted as a change also when no member changed: every echo redraws the keys.
void merge_members(LinkState& state, const json::object& settings) {
    std::lock_guard lock(state.global_mutex);
    for (const auto& [key, value] : settings) {
        const std::string name(key);
        if (state.written.contains(name)) continue;
        state.set_member(name, value, member_size(key, value));
    }
    state.data_changed();
}

}  // namespace

void DispatchLink::merge_global_settings(const json::object& settings) const {
    merge_members(*state_, settings);
    state_->global_loaded.open();
}

bool DispatchLink::fold_global_settings(HostEvent& event) const {
    json::object document;
    if (json::object* payload = event.payload.if_object()) {
        if (json::value* settings = payload->if_contains("settings")) {
            if (json::object* object = settings->if_object()) document = std::move(*object);
            *settings = nullptr;
        }
    }
    std::lock_guard lock(state_->echo_mutex);
    if (!state_->pending_echo) {
        state_->pending_echo = std::move(document);
        return false;
    }
    for (auto& [key, value] : document) (*state_->pending_echo)[key] = std::move(value);
    return true;
}

void DispatchLink::merge_arrived_global_settings(const HostEvent& event) const {
    std::lock_guard lock(state_->echo_mutex);
    if (const json::object* own = event.settings().if_object()) merge_members(*state_, *own);
    if (state_->pending_echo) {
        const json::object folded = std::move(*state_->pending_echo);
        state_->pending_echo.reset();
        merge_members(*state_, folded);
    }
    // Open only once the stored document is in: the server reads the tokens after this.
    state_->global_loaded.open();
}

boost::asio::awaitable<async::AsyncRwLock::Guard> DispatchLink::lock_presses() const {
    auto state = state_;
    co_return co_await state->press_lock.lock();
}

bool DispatchLink::released_since(const std::string& context, std::uint64_t down) const {
    std::lock_guard lock(state_->presses_mutex);
    auto it = state_->presses.find(context);
    return it != state_->presses.end() && it->second.released > down;
}

bool DispatchLink::fire_long_press(const std::string& context, std::uint64_t down) const {
    std::lock_guard lock(state_->presses_mutex);
    KeyPressRecord& record = state_->presses[context];
    if (record.released > down) return false;
    record.timestamp = state_->clock->now();
    record.long_press_fired = true;
    return true;
}

boost::asio::awaitable<void> DispatchLink::link_page_appeared(std::string action,
                                                              std::string context) const {
    auto status = state_->companion_status;
    co_await status->page_appeared(std::move(action), std::move(context));
}

void DispatchLink::link_page_disappeared(std::string_view context) const {
    state_->companion_status->page_disappeared(context);
}

}  // namespace plugin::host
