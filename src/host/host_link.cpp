#include "host/host_link.hpp"

#include <algorithm>
#include <map>
#include <mutex>
#include <unordered_map>

#include "host/host_commands.hpp"
#include "util/async_latch.hpp"
#include "util/fatal.hpp"

namespace plugin::host {
namespace json = boost::json;

struct HostLink::State {
    State(boost::asio::any_io_executor ex, std::string uuid, std::shared_ptr<CommandQueue> cmds,
          std::shared_ptr<CompanionQueue> comp, std::shared_ptr<const util::Clock> clk)
        : plugin_uuid(std::move(uuid)),
          commands(std::move(cmds)),
          companion(std::move(comp)),
          clock(std::move(clk)),
          contexts_lock(ex),
          press_lock(std::move(ex)) {}

    const std::string plugin_uuid;
    const std::shared_ptr<CommandQueue> commands;
    const std::shared_ptr<CompanionQueue> companion;
    const std::shared_ptr<const util::Clock> clock;

    util::AsyncMutex contexts_lock;
    std::map<std::string, std::vector<std::string>, std::less<>> visible;  // contexts_lock

    std::mutex settings_mutex;
    std::unordered_map<std::string, json::value> settings;  // settings_mutex

    std::mutex global_mutex;
    json::object global;  // global_mutex
    util::AsyncLatch global_loaded;

    util::AsyncMutex press_lock;
    std::unordered_map<std::string, KeyPressRecord> presses;  // press_lock
};

HostLink::HostLink(boost::asio::any_io_executor ex, std::string plugin_uuid,
                   std::shared_ptr<CommandQueue> commands,
                   std::shared_ptr<CompanionQueue> companion,
                   std::shared_ptr<const util::Clock> clock)
    : state_(std::make_shared<State>(std::move(ex), std::move(plugin_uuid), std::move(commands),
                                     std::move(companion), std::move(clock))) {}

const std::string& HostLink::plugin_uuid() const {
    return state_->plugin_uuid;
}

namespace {

void push_command(CommandQueue& commands, std::string frame) {
    if (!commands.push(std::move(frame))) util::fatal("Cannot send message");
}

}  // namespace

void HostLink::queue_command(std::string frame) const {
    push_command(*state_->commands, std::move(frame));
}

void HostLink::set_title(std::string_view context, std::string_view title) const {
    queue_command(commands::set_title(context, title));
}

void HostLink::set_image(std::string_view context, const std::optional<std::string>& image) const {
    queue_command(commands::set_image(context, image));
}

void HostLink::set_state(std::string_view context, std::int32_t state) const {
    queue_command(commands::set_state(context, state));
}

void HostLink::show_ok(std::string_view context) const {
    queue_command(commands::show_ok(context));
}

void HostLink::show_alert(std::string_view context) const {
    queue_command(commands::show_alert(context));
}

void HostLink::set_settings(std::string_view context, const json::value& settings) const {
    queue_command(commands::set_settings(context, settings));
    queue_command(commands::get_settings(context));
}

std::optional<json::value> HostLink::settings_value(std::string_view context) const {
    std::lock_guard lock(state_->settings_mutex);
    auto it = state_->settings.find(std::string(context));
    if (it == state_->settings.end()) return std::nullopt;
    return it->second;
}

boost::asio::awaitable<void> HostLink::set_global_settings(json::object members) const {
    auto state = state_;
    co_await state->global_loaded.wait();
    std::lock_guard lock(state->global_mutex);
    for (auto& [key, value] : members) state->global[key] = std::move(value);
    push_command(*state->commands,
                 commands::set_global_settings(state->plugin_uuid, state->global));
    push_command(*state->commands, commands::get_global_settings(state->plugin_uuid));
}

json::object HostLink::global_settings_object() const {
    std::lock_guard lock(state_->global_mutex);
    return state_->global;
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

const util::Clock& HostLink::clock() const {
    return *state_->clock;
}

boost::asio::awaitable<util::AsyncMutex::Guard> HostLink::lock_contexts() const {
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

void HostLink::store_settings(const std::string& context, json::value settings) const {
    std::lock_guard lock(state_->settings_mutex);
    state_->settings[context] = std::move(settings);
}

void HostLink::merge_global_settings(const json::object& settings) const {
    {
        std::lock_guard lock(state_->global_mutex);
        for (const auto& [key, value] : settings) state_->global[key] = value;
    }
    state_->global_loaded.open();
}

boost::asio::awaitable<util::AsyncMutex::Guard> HostLink::lock_presses() const {
    auto state = state_;
    co_return co_await state->press_lock.lock();
}

std::optional<KeyPressRecord> HostLink::press_record(const std::string& context) const {
    auto it = state_->presses.find(context);
    if (it == state_->presses.end()) return std::nullopt;
    return it->second;
}

void HostLink::store_press_record(const std::string& context, KeyPressRecord record) const {
    state_->presses[context] = record;
}

}  // namespace plugin::host
