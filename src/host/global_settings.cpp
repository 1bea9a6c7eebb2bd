/*
 * Holds the settings document together with the serialized size of each member, so a write can be
 * measured without serializing the whole. Echoes from the host enter through fold(), which gathers
 * them in pending_echo_ while one task merges them by merge_arrived() and merge_folded() until
 * end_turn() lets it go. The plugin's own writes enter through store_written(). Where both locks
 * are needed, echo_mutex_ is taken before mutex_.
 */
#include "host/global_settings.hpp"

#include <unistd.h>

#include <boost/json/serializer.hpp>
#include <utility>
#include <vector>

#include "files/write_line.hpp"
#include "host/host_commands.hpp"

namespace plugin::host {
namespace json = boost::json;

namespace {

// Counts the output chunk by chunk, so a large value is never held as one string.
template <class T>
std::size_t serialized_size(const T& v) {
    json::serializer sr;
    sr.reset(&v);
    char chunk[4096];
    std::size_t n = 0;
    while (!sr.done()) n += sr.read(chunk, sizeof chunk).size();
    return n;
}

}  // namespace

// The key with its quotes and escapes, one byte for the colon, then the value: "a" with 12 gives 3
// + 1 + 2 = 6.
std::size_t member_size(std::string_view key, const json::value& value) {
    json::serializer sr;
    sr.reset(key);
    char chunk[256];
    std::size_t n = 0;
    while (!sr.done()) n += sr.read(chunk, sizeof chunk).size();
    return n + 1 + serialized_size(value);
}

// Two braces and a comma between members: two members of 6 bytes give 2 + 12 + 1 = 15. The test
// for zero keeps the unsigned subtraction from wrapping.
std::size_t document_size(std::size_t members, std::size_t member_bytes) {
    return 2 + member_bytes + (members > 0 ? members - 1 : 0);
}

json::object GlobalSettings::object() const {
    std::lock_guard lock(mutex_);
    return document_;
}

std::optional<json::value> GlobalSettings::member(std::string_view key) const {
    std::lock_guard lock(mutex_);
    const json::value* member = document_.if_contains(key);
    if (!member) return std::nullopt;
    return *member;
}

// Gives nothing when the member is missing, is not an object, lacks the key, or holds something
// other than a string there.
std::optional<std::string> GlobalSettings::text(std::string_view member,
                                                std::string_view key) const {
    std::lock_guard lock(mutex_);
    const json::value* outer = document_.if_contains(member);
    const json::object* object = outer ? outer->if_object() : nullptr;
    const json::value* inner = object ? object->if_contains(key) : nullptr;
    const json::string* text = inner ? inner->if_string() : nullptr;
    if (!text) return std::nullopt;
    return std::string(*text);
}

boost::asio::awaitable<void> GlobalSettings::loaded() const {
    co_await loaded_.wait();
}

boost::asio::awaitable<bool> GlobalSettings::loaded_within(
    std::chrono::steady_clock::duration patience) const {
    co_return co_await loaded_.wait_for(patience);
}

void GlobalSettings::set_member(const std::string& key, json::value value, std::size_t bytes) {
    auto [it, added] = member_bytes_.try_emplace(key, bytes);
    if (!added) {
        // Takes the replaced value's size out first, so the total stays the sum of member_bytes_.
        all_member_bytes_ -= it->second;
        it->second = bytes;
    }
    all_member_bytes_ += bytes;
    document_[key] = std::move(value);
}

// Counted as a change also when no member changed: every echo redraws the keys.
void GlobalSettings::merge_members(const json::object& settings) {
    std::lock_guard lock(mutex_);
    for (const auto& [key, value] : settings) {
        const std::string name(key);
        // A member the plugin has written keeps its value, so an echo of an older document cannot
        // undo the write. Members that the echo lacks are kept as well.
        if (written_.contains(name)) continue;
        set_member(name, value, member_size(key, value));
    }
    version_.changed();
}

void GlobalSettings::merge(const json::object& settings) {
    merge_members(settings);
    loaded_.open();
}

// Returns whether an echo task was already running; on false the flag is now set and the caller
// has a task to start.
bool GlobalSettings::fold(HostEvent& event) {
    json::object document;
    if (json::object* payload = event.payload.if_object()) {
        if (json::value* settings = payload->if_contains("settings")) {
            if (json::object* object = settings->if_object()) document = std::move(*object);
            *settings = nullptr;
        }
    }
    std::lock_guard lock(echo_mutex_);
    if (!pending_echo_) {
        pending_echo_ = std::move(document);
    } else {
        // The later echo wins member by member: {a:1, b:2} followed by {a:3} waits as {a:3, b:2}.
        for (auto& [key, value] : document) (*pending_echo_)[key] = std::move(value);
    }
    return std::exchange(echo_task_, true);
}

void GlobalSettings::merge_arrived(const HostEvent& event) {
    std::lock_guard lock(echo_mutex_);
    // The event's own document goes in before the folded one, whose values therefore win.
    if (const json::object* own = event.settings().if_object()) merge_members(*own);
    if (pending_echo_) {
        const json::object folded = std::move(*pending_echo_);
        // Moving from the optional's value leaves it engaged; without the reset the emptied
        // document would still count as a waiting echo.
        pending_echo_.reset();
        merge_members(folded);
    }
    // Open only once the stored document is in: the server reads the tokens after this.
    loaded_.open();
}

bool GlobalSettings::merge_folded() {
    std::lock_guard lock(echo_mutex_);
    if (!pending_echo_) return false;
    const json::object folded = std::move(*pending_echo_);
    pending_echo_.reset();
    merge_members(folded);
    return true;
}

// Looks for a waiting echo and clears the flag under one lock: an echo folded before is seen here,
// and one folded after finds no task and gets a new one.
bool GlobalSettings::end_turn() {
    std::lock_guard lock(echo_mutex_);
    if (pending_echo_) return true;
    echo_task_ = false;
    return false;
}

// Clears the flag even with an echo waiting; the next task's merge_arrived() takes it in.
void GlobalSettings::abandon_turn() {
    std::lock_guard lock(echo_mutex_);
    echo_task_ = false;
}

// Takes no lock itself, so the caller must hold mutex_. On false neither the document nor members
// has changed; on true the values have been moved out of members.
bool GlobalSettings::store_written(json::object& members) {
    // The document's size after this write, member by member, before anything changes.
    std::vector<std::size_t> sizes;
    sizes.reserve(members.size());
    std::size_t count = document_.size();
    std::size_t bytes = all_member_bytes_;
    for (const auto& [key, value] : members) {
        sizes.push_back(member_size(key, value));
        if (auto it = member_bytes_.find(key); it != member_bytes_.end()) {
            // Replacing a 6-byte member with one of 8 in a document of two 6-byte members turns 12
            // member bytes into 14, and 15 in all into 17.
            bytes -= it->second;
        } else {
            ++count;
        }
        bytes += sizes.back();
    }
    const std::size_t before = document_size(document_.size(), all_member_bytes_);
    const std::size_t after = document_size(count, bytes);
    // A document already over the limit still accepts a write that does not make it larger.
    if (after > global_settings_limit && after > before) return false;

    std::size_t i = 0;
    for (auto& [key, value] : members) {
        const std::string name(key);
        set_member(name, std::move(value), sizes[i++]);
        // From here on merge_members() passes over this member.
        written_.insert(name);
    }
    version_.changed();
    return true;
}

void GlobalSettings::refused() {
    files::write_line(STDERR_FILENO, "global settings not written: the document would exceed " +
                                         std::to_string(global_settings_limit) + " bytes");
}

std::string GlobalSettings::set_command(std::string_view plugin_uuid) const {
    std::lock_guard lock(mutex_);
    return commands::set_global_settings(plugin_uuid, document_);
}

}  // namespace plugin::host
