#include "actions/farming_mode.hpp"

#include "vorn/request.hpp"

namespace plugin::actions {

std::optional<bool> farming_mode(const host::HostLink& host) {
    const auto member = host.global().member("farmingMode");
    if (!member || !member->is_bool()) return std::nullopt;
    return member->get_bool();
}

std::unique_ptr<KeyDraw> begin_farming_mode_draw(const DrawInput& in) {
    const auto on = farming_mode(in.host);
    if (!on) return nullptr;
    return draw_face(KeyFace{.state = *on ? 1 : 0});
}

boost::asio::awaitable<void> FarmingModeAction::key_up(host::HostEvent, host::HostLink) {
    web_app_.send(vorn::build_request("farmingMode"));
    co_return;
}

}  // namespace plugin::actions
