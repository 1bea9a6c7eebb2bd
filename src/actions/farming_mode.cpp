#include "actions/farming_mode.hpp"

#include "actions/settings_fields.hpp"
#include "vorn/request.hpp"

namespace plugin::actions {

std::optional<bool> farming_mode(const host::HostLink& host) {
    const auto settings = host.global_settings_object();
    auto it = settings.find("farmingMode");
    if (it == settings.end() || !it->value().is_bool()) return std::nullopt;
    return it->value().get_bool();
}

void apply_farming_state(const std::string& context, const host::HostLink& host,
                         std::optional<bool> on) {
    if (on) host.set_state(context, *on ? 1 : 0);
}

boost::asio::awaitable<void> FarmingModeAction::will_appear(host::HostEvent event,
                                                            host::HostLink host) {
    apply_farming_state(event.context, host, farming_mode(host));
    co_return;
}

boost::asio::awaitable<void> FarmingModeAction::key_up(host::HostEvent, host::HostLink host) {
    host.send_to_companion(vorn::build_request("farmingMode"));
    co_return;
}

boost::asio::awaitable<void> FarmingModeAction::did_receive_global_settings(host::HostEvent,
                                                                            host::HostLink host) {
    for (const auto& context : co_await host.visible_contexts(action_uuid)) {
        apply_farming_state(context, host, farming_mode(host));
    }
}

}  // namespace plugin::actions
