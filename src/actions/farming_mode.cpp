/*
 * Shows the global farming mode as the key's state and requests a toggle on release. The release
 * leaves the state alone; it moves when the global settings change and `draw` reads them again.
 */
#include "actions/farming_mode.hpp"

#include "vorn/request.hpp"

namespace plugin::actions {

std::optional<bool> farming_mode(const host::HostLink& host) {
    const auto member = host.global_member("farmingMode");
    if (!member || !member->is_bool()) return std::nullopt;
    return member->get_bool();
}

void apply_farming_state(const std::string& context, const host::HostLink& host,
                         std::optional<bool> on) {
    // An unknown mode leaves the key in its last state instead of showing it as off.
    if (on) host.set_state(context, *on ? 1 : 0);
}

void FarmingModeAction::draw(const std::string& context, const host::HostLink& host,
                             const boost::json::value&) const {
    apply_farming_state(context, host, farming_mode(host));
}

boost::asio::awaitable<void> FarmingModeAction::key_up(host::HostEvent, host::HostLink host) {
    host.send_to_companion(vorn::build_request("farmingMode"));
    co_return;
}

}  // namespace plugin::actions
