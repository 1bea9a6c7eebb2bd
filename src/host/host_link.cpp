#include "host/host_link.hpp"

#include <mutex>

#include "files/fatal.hpp"
#include "host/data_version.hpp"
#include "host/host_commands.hpp"

namespace plugin::host {
namespace json = boost::json;

// What every copy of a HostLink, and every DispatchLink made from one, shares.
struct HostLink::Services {
    Services(std::string uuid, std::shared_ptr<CommandQueue> cmds,
             std::shared_ptr<const async::Clock> clk, boost::asio::any_io_executor executor,
             DialTextsSource texts)
        : plugin_uuid(std::move(uuid)),
          commands(std::move(cmds)),
          clock(std::move(clk)),
          dial_texts_source(std::move(texts)),
          dials(std::make_shared<Dials>(commands, clock, executor)),
          presence(version, std::move(executor)) {}

    const std::string plugin_uuid;
    const std::shared_ptr<CommandQueue> commands;
    const std::shared_ptr<const async::Clock> clock;
    const DialTextsSource dial_texts_source;
    std::once_flag dial_texts_read;
    DialTexts dial_texts;  // written once, under dial_texts_read
    // Shared with its sender task, which may outlive a run's last use of it.
    const std::shared_ptr<Dials> dials;
    DataVersion version;
    WebAppPresence presence;
    KeySettings settings{version};
    GlobalSettings global{version};
    VisibleKeys keys;
    KeyPresses presses;
    Devices devices;
};

HostLink::HostLink(std::string plugin_uuid, std::shared_ptr<CommandQueue> commands,
                   std::shared_ptr<const async::Clock> clock, boost::asio::any_io_executor executor,
                   DialTextsSource dial_texts)
    : services_(std::make_shared<Services>(std::move(plugin_uuid), std::move(commands),
                                           std::move(clock), std::move(executor),
                                           std::move(dial_texts))) {}

const std::string& HostLink::plugin_uuid() const {
    return services_->plugin_uuid;
}

namespace {

// A command refused after the connection ended normally is dropped: the process is ending with
// the connection's own status. After a failed connection it stops the process.
void check_pushed(CommandQueue::Push pushed) {
    if (pushed == CommandQueue::Push::failed) files::fatal("Cannot send message");
}

void queue_command(CommandQueue& commands, std::string frame) {
    check_pushed(commands.push(std::move(frame)));
}

void queue_command(CommandQueue& commands, std::string_view kind, std::string_view context,
                   std::string frame) {
    check_pushed(commands.push({std::string(kind), std::string(context)}, std::move(frame)));
}

// A key's marks share one kind: an unsent showOk or showAlert that is the last command queued for
// its key is replaced by the newer mark, so that a flood of presses queues one mark, not one per
// press (the host shows a mark briefly over the key's image: only the latest outcome matters).
void queue_mark(CommandQueue& commands, std::string_view context, std::string frame) {
    check_pushed(commands.push_mark({"mark", std::string(context)}, std::move(frame)));
}

}  // namespace

void HostLink::set_title(std::string_view context, std::string_view title) const {
    queue_command(*services_->commands, "setTitle", context, commands::set_title(context, title));
}

void HostLink::set_image(std::string_view context, const std::optional<std::string>& image) const {
    queue_command(*services_->commands, "setImage", context, commands::set_image(context, image));
}

void HostLink::set_state(std::string_view context, std::int32_t state) const {
    queue_command(*services_->commands, "setState", context, commands::set_state(context, state));
}

void HostLink::show_ok(std::string_view context) const {
    if (services_->dials->on_screen(context)) return;
    queue_mark(*services_->commands, context, commands::show_ok(context));
}

void HostLink::show_alert(std::string_view context) const {
    queue_mark(*services_->commands, context, commands::show_alert(context));
}

void HostLink::set_feedback(std::string_view context, const json::object& items) const {
    services_->dials->show(context, items);
}

void HostLink::set_trigger_description(std::string_view context,
                                       const TriggerDescription& trigger) const {
    services_->dials->describe(context, trigger);
}

void HostLink::set_settings(std::string_view context, const json::value& settings) const {
    CommandQueue& queue = *services_->commands;
    services_->settings.write(context, settings, [&] {
        // An unsent write of the key is replaced, and the read after it answers for both.
        const std::string key(context);
        const auto pushed =
            queue.push_followed({"setSettings", key}, commands::set_settings(context, settings),
                                {"getSettings", key}, commands::get_settings(context));
        check_pushed(pushed);
        return pushed == CommandQueue::Push::queued;
    });
}

boost::asio::awaitable<void> HostLink::set_global_settings(json::object members) const {
    auto services = services_;
    co_await services->global.loaded();
    // The document is serialized when the writer takes it: one unsent setGlobalSettings carries
    // every write made until then.
    services->global.write(std::move(members), [&] {
        auto make = [weak = std::weak_ptr<Services>(services)]() -> std::optional<std::string> {
            auto s = weak.lock();
            if (!s) return std::nullopt;
            return s->global.set_command(s->plugin_uuid);
        };
        CommandQueue& queue = *services->commands;
        const auto pushed =
            queue.push_made_on_take({"setGlobalSettings", services->plugin_uuid}, std::move(make));
        check_pushed(pushed);
        if (pushed == CommandQueue::Push::queued) {
            check_pushed(queue.push(commands::get_global_settings(services->plugin_uuid)));
        }
    });
}

void HostLink::switch_to_profile(std::string_view device, std::string_view profile) const {
    queue_command(*services_->commands,
                  commands::switch_to_profile(services_->plugin_uuid, device, profile));
}

void HostLink::send_to_property_inspector(std::string_view action, std::string_view context,
                                          const json::value& payload) const {
    queue_command(*services_->commands,
                  commands::send_to_property_inspector(action, context, payload));
}

const KeySettings& HostLink::settings() const {
    return services_->settings;
}

const GlobalSettings& HostLink::global() const {
    return services_->global;
}

const VisibleKeys& HostLink::keys() const {
    return services_->keys;
}

const Dials& HostLink::dials() const {
    return *services_->dials;
}

const DialTexts& HostLink::dial_texts() const {
    Services& s = *services_;
    std::call_once(s.dial_texts_read, [&] {
        if (s.dial_texts_source) s.dial_texts = s.dial_texts_source();
    });
    return s.dial_texts;
}

const Devices& HostLink::devices() const {
    return services_->devices;
}

std::uint64_t HostLink::data_version() const {
    return services_->version.now();
}

bool HostLink::web_app_open() const {
    return services_->presence.open();
}

bool HostLink::web_app_live() const {
    return services_->presence.live();
}

void HostLink::web_app_opened() const {
    services_->presence.opened();
}

void HostLink::web_app_closed() const {
    services_->presence.closed(services_->clock->now());
}

KeySettings& HostLink::settings_service() const {
    return services_->settings;
}

GlobalSettings& HostLink::global_service() const {
    return services_->global;
}

VisibleKeys& HostLink::keys_service() const {
    return services_->keys;
}

KeyPresses& HostLink::presses_service() const {
    return services_->presses;
}

Dials& HostLink::dials_service() const {
    return *services_->dials;
}

WebAppPresence& HostLink::presence_service() const {
    return services_->presence;
}

DataVersion& HostLink::version_service() const {
    return services_->version;
}

Devices& HostLink::devices_service() const {
    return services_->devices;
}

const async::Clock& HostLink::link_clock() const {
    return *services_->clock;
}

}  // namespace plugin::host
