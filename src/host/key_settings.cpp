/*
 * Keeps one entry per context; a host event replaces an existing one only when no answer is due
 * and its sequence is not older, so a task that runs late cannot bring back old settings.
 */
#include "host/key_settings.hpp"

namespace plugin::host {
namespace json = boost::json;

std::optional<json::value> KeySettings::value(std::string_view context) const {
    std::lock_guard lock(mutex_);
    auto it = entries_.find(std::string(context));
    if (it == entries_.end()) return std::nullopt;
    return it->second.value;
}

void KeySettings::take(const HostEvent& event) {
    std::lock_guard lock(mutex_);
    auto [it, added] = entries_.try_emplace(event.context);
    Entry& entry = it->second;
    if (!added) {
        // With two answers due, the first lowers the count to 1 and is dropped; the second reaches
        // 0 and goes on to the sequence check.
        if (event.kind == EventKind::did_receive_settings && entry.answers_due > 0) {
            --entry.answers_due;
        }
        // A write of ours stands until the host has answered its getSettings.
        if (entry.answers_due > 0) return;
        if (event.sequence < entry.sequence) return;
    }
    entry.value = event.settings();
    entry.sequence = event.sequence;
    version_.changed();
}

void KeySettings::store(const std::string& context, json::value settings) {
    std::lock_guard lock(mutex_);
    Entry& entry = entries_[context];
    entry.value = std::move(settings);
    entry.sequence = next_sequence();
    version_.changed();
}

KeySettings::Entry& KeySettings::written(std::string_view context, const json::value& settings) {
    Entry& entry = entries_[std::string(context)];
    entry.value = settings;
    // The fresh number makes events stamped before this write lose in `take`, even when no read
    // was queued.
    entry.sequence = next_sequence();
    version_.changed();
    return entry;
}

}  // namespace plugin::host
