/*
 * Counts and numbers the draws of each context; a ticket's destructor ends its draw, and the last
 * one erases the entry.
 */
#include "async/key_draws.hpp"

namespace plugin::async {

KeyDraws::Ticket::Ticket(Ticket&& other) noexcept
    : table_(other.table_), context_(std::move(other.context_)), generation_(other.generation_) {
    // Keeps the moved-from ticket's destructor from ending the same draw twice.
    other.table_ = nullptr;
}

KeyDraws::Ticket::~Ticket() {
    if (table_) table_->end(context_);
}

KeyDraws::Ticket KeyDraws::begin(std::string_view context) {
    std::lock_guard lock(mutex_);
    Key& key = keys_[std::string(context)];
    ++key.in_progress;
    // Numbers restart at 1 after an erase, when no older ticket is left to match.
    return Ticket(this, std::string(context), ++key.newest);
}

void KeyDraws::end(const std::string& context) {
    std::lock_guard lock(mutex_);
    const auto it = keys_.find(context);
    if (it != keys_.end() && --it->second.in_progress == 0) keys_.erase(it);
}

std::size_t KeyDraws::keys_drawing() const {
    std::lock_guard lock(mutex_);
    return keys_.size();
}

KeyDraws& key_draws() {
    static KeyDraws table;
    return table;
}

}  // namespace plugin::async
