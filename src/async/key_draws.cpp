#include "async/key_draws.hpp"

namespace plugin::async {

KeyDraws::Ticket::Ticket(Ticket&& other) noexcept
    : table_(other.table_), context_(std::move(other.context_)), generation_(other.generation_) {
    other.table_ = nullptr;
}

KeyDraws::Ticket::~Ticket() {
    if (table_) table_->end(context_);
}

bool KeyDraws::Ticket::current() const {
    if (!table_) return false;
    std::lock_guard lock(table_->mutex_);
    return table_->is_current(context_, generation_);
}

std::optional<KeyDraws::Ticket> KeyDraws::request(std::string_view context) {
    std::lock_guard lock(mutex_);
    std::string name(context);
    auto [it, added] = keys_.try_emplace(name);
    ++it->second.generation;
    if (!added) {
        it->second.again = true;
        return std::nullopt;
    }
    return Ticket(this, std::move(name), it->second.generation);
}

void KeyDraws::forget(std::string_view context) {
    std::lock_guard lock(mutex_);
    const auto it = keys_.find(std::string(context));
    if (it == keys_.end()) return;
    ++it->second.generation;
    it->second.again = false;
}

std::optional<KeyDraws::Ticket> KeyDraws::again(Ticket& done) {
    std::lock_guard lock(mutex_);
    done.table_ = nullptr;
    const auto it = keys_.find(done.context_);
    if (it == keys_.end()) return std::nullopt;
    if (!it->second.again) {
        keys_.erase(it);
        return std::nullopt;
    }
    it->second.again = false;
    return Ticket(this, done.context_, it->second.generation);
}

std::size_t KeyDraws::keys() const {
    std::lock_guard lock(mutex_);
    return keys_.size();
}

bool KeyDraws::is_current(const std::string& context, std::uint64_t generation) const {
    const auto it = keys_.find(context);
    return it != keys_.end() && it->second.generation == generation;
}

void KeyDraws::end(const std::string& context) {
    std::lock_guard lock(mutex_);
    keys_.erase(context);
}

}  // namespace plugin::async
