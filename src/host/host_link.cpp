#include "host/host_link.hpp"

#include <unistd.h>

#include <mutex>

#include "files/fatal.hpp"
#include "files/write_line.hpp"
#include "host/host_commands.hpp"
#include "host/link_state.hpp"

namespace plugin::host {
namespace json = boost::json;

HostLink::HostLink(std::string plugin_uuid, std::shared_ptr<CommandQueue> commands,
                   std::shared_ptr<CompanionQueue> companion,
                   std::shared_ptr<const async::Clock> clock)
    : state_(std::make_shared<LinkState>(std::move(plugin_uuid), std::move(commands),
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
    entry.sequence = state_->next_sequence();
    state_->data_changed();
    // An unsent write of the key is replaced, and the read after it answers for both.
    const std::string key(context);
    const auto pushed = state_->commands->push_followed(
        {"setSettings", key}, commands::set_settings(context, settings), {"getSettings", key},
        commands::get_settings(context));
    check_pushed(pushed);
    if (pushed == CommandQueue::Push::queued) ++entry.answers_due;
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
    state->data_changed();
    // The document is serialized when the writer takes it: one unsent setGlobalSettings carries
    // every write made until then.
    auto make = [weak = std::weak_ptr<LinkState>(state)]() -> std::optional<std::string> {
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

std::optional<std::string> HostLink::global_text(std::string_view member,
                                                 std::string_view key) const {
    std::lock_guard lock(state_->global_mutex);
    const json::value* outer = state_->global.if_contains(member);
    const json::object* object = outer ? outer->if_object() : nullptr;
    const json::value* inner = object ? object->if_contains(key) : nullptr;
    const json::string* text = inner ? inner->if_string() : nullptr;
    if (!text) return std::nullopt;
    return std::string(*text);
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

boost::asio::awaitable<void> HostLink::web_app_connected() const {
    auto status = state_->companion_status;
    co_await status->connection_opened();
}

boost::asio::awaitable<void> HostLink::web_app_disconnected() const {
    auto status = state_->companion_status;
    co_await status->connection_closed();
}

boost::asio::awaitable<void> HostLink::web_app_updated() const {
    auto status = state_->companion_status;
    co_await status->update_arrived();
}

boost::asio::awaitable<void> HostLink::web_app_port_taken(std::optional<std::uint16_t> port) const {
    auto status = state_->companion_status;
    co_await status->port_state(port);
}

boost::asio::awaitable<void> HostLink::global_settings_loaded() const {
    auto state = state_;  // keeps the latch alive while this waits
    co_await state->global_loaded.wait();
}

std::uint64_t HostLink::data_version() const {
    return state_->data_version.load();
}

}  // namespace plugin::host
