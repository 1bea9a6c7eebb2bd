#include "async/key_draws.hpp"

#include <algorithm>

namespace plugin::async {

KeyDraws::Ticket::Ticket(Ticket&& other) noexcept
    : table_(other.table_), context_(std::move(other.context_)), serial_(other.serial_) {
    other.table_ = nullptr;
}

KeyDraws::Ticket::~Ticket() {
    if (table_) table_->end(context_, serial_);
}

bool KeyDraws::Ticket::current() const {
    if (!table_) return false;
    std::lock_guard lock(table_->mutex_);
    return table_->is_current(context_, serial_);
}

bool KeyDraws::request(std::string_view context, std::uint64_t version) {
    std::lock_guard lock(mutex_);
    auto [it, added] = keys_.try_emplace(std::string(context));
    Key& key = it->second;
    key.wanted = std::max(key.wanted, version);
    if (key.drawing) {
        // The end of that draw puts the key back in line when it must be drawn again.
        if (version > key.version) key.replaced = true;
        return false;
    }
    // In line already, or drawn from this data or newer: a request whose task came late.
    if (key.queued || (key.drawn && version <= key.version)) return false;
    key.queued = true;
    line_.push_back(it->first);
    return start_drawer();
}

void KeyDraws::forget(std::string_view context) {
    std::lock_guard lock(mutex_);
    const auto it = keys_.find(std::string(context));
    if (it == keys_.end()) return;
    Key& key = it->second;
    if (key.drawing) {
        key.queued = false;
        key.wanted = 0;
        key.replaced = true;
        return;
    }
    keys_.erase(it);
}

std::optional<KeyDraws::Job> KeyDraws::next(std::uint64_t version) {
    std::lock_guard lock(mutex_);
    if (!resumed_.empty()) {
        Job job = std::move(resumed_.front());
        resumed_.pop_front();
        return job;
    }
    while (!line_.empty()) {
        std::string context = std::move(line_.front());
        line_.pop_front();
        const auto it = keys_.find(context);
        if (it == keys_.end() || !it->second.queued) continue;
        Key& key = it->second;
        key.queued = false;
        key.drawing = ++serials_;
        key.version = version;
        // Asked for newer data after the drawer read the version: this draw serves no one.
        key.replaced = key.wanted > version;
        return Job{Ticket(this, std::move(context), key.drawing), nullptr};
    }
    drawer_ = false;
    return std::nullopt;
}

bool KeyDraws::resume(Ticket ticket, std::unique_ptr<Parked> parked) {
    std::lock_guard lock(mutex_);
    resumed_.push_back(Job{std::move(ticket), std::move(parked)});
    return start_drawer();
}

std::size_t KeyDraws::keys() const {
    std::lock_guard lock(mutex_);
    return keys_.size();
}

bool KeyDraws::is_current(const std::string& context, std::uint64_t serial) const {
    const auto it = keys_.find(context);
    return it != keys_.end() && it->second.drawing == serial && !it->second.replaced;
}

bool KeyDraws::start_drawer() {
    if (drawer_) return false;
    drawer_ = true;
    return true;
}

void KeyDraws::end(const std::string& context, std::uint64_t serial) {
    std::lock_guard lock(mutex_);
    const auto it = keys_.find(context);
    if (it == keys_.end() || it->second.drawing != serial) return;
    Key& key = it->second;
    key.drawing = 0;
    if (!key.replaced) {
        key.drawn = true;
        return;
    }
    // A replaced draw leaves the key to one more, unless it was forgotten since (nothing wanted).
    if (key.wanted == 0) {
        keys_.erase(it);
        return;
    }
    key.replaced = false;
    key.drawn = false;
    key.queued = true;
    line_.push_back(context);
    // The drawer runs: a ticket ends in the drawer, or in a parked draw's task after resume()
    // handed it over. A ticket dropped by a failed task leaves the key in line for the next
    // drawer.
}

}  // namespace plugin::async
