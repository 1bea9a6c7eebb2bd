/*
 * Each page carries a last-sent time and two flags: appeared and changed set the flags, take_due
 * spends them and stamps the time, and next_due tells the caller when to come back.
 */
#include "host/page_schedule.hpp"

namespace plugin::host {

void PageSchedule::appeared(std::string context, std::string action) {
    pages_.insert_or_assign(std::move(context), Entry{std::move(action), std::nullopt, true, true});
}

void PageSchedule::disappeared(std::string_view context) {
    if (auto it = pages_.find(context); it != pages_.end()) pages_.erase(it);
}

void PageSchedule::changed() {
    for (auto& [context, entry] : pages_) entry.due = true;
}

PageSchedule::time_point PageSchedule::due_at(const Entry& entry) const {
    // A page not yet sent to gets the clock's epoch, so it does not wait for an interval.
    return entry.sent ? *entry.sent + interval_ : time_point{};
}

std::vector<PageSchedule::Page> PageSchedule::take_due(time_point now) {
    std::vector<Page> due;
    for (auto& [context, entry] : pages_) {
        if (!entry.due || due_at(entry) > now) continue;
        due.push_back({context, entry.action});
        entry.sent = now;
        // `again` moves into `due`, so the first take leaves the page due: with an interval of 1
        // s, taken at 0 s it is due at 1 s, and a change at 0.5 s joins that message.
        entry.due = entry.again;
        entry.again = false;
    }
    return due;
}

std::optional<PageSchedule::time_point> PageSchedule::next_due() const {
    std::optional<time_point> next;
    for (const auto& [context, entry] : pages_) {
        if (!entry.due) continue;
        const time_point at = due_at(entry);
        if (!next || at < *next) next = at;
    }
    return next;
}

}  // namespace plugin::host
