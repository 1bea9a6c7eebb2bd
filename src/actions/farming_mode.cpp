#include "actions/farming_mode.hpp"

#include "actions/kinds.hpp"
#include "faces/strip_icon.hpp"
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
    const int state = *on ? 1 : 0;
    if (!in.dial()) return draw_face(KeyFace{.state = state});
    return draw_with(
        [&caches = in.caches.drawing,
         name = in.host.dial_texts().state_name(kinds::farming_mode.uuid, *on ? 1u : 0u),
         on = *on] {
            // The pictures of the key's two states.
            auto icon = faces::strip_icon(caches, on ? "./images/keys/farming-mode-on@2x.png"
                                                     : "./images/keys/farming-mode@2x.png");
            return std::optional<KeyFace>(strip_face(figure_strip(std::move(icon), name, "")));
        });
}

boost::asio::awaitable<void> FarmingModeAction::key_up(host::HostEvent, host::HostLink) {
    web_app_.send(vorn::build_request("farmingMode"));
    co_return;
}

}  // namespace plugin::actions
