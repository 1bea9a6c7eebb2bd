/*
 * Shows one boolean from the global settings on a key or dial and asks the web app to toggle it on
 * release. A draw reads the boolean when it begins and composes later from copies, so it never
 * mixes two states. The release handler writes no state itself; the face follows only when the
 * global entry changes and a draw runs.
 */
#include "actions/farming_mode.hpp"

#include "actions/kinds.hpp"
#include "actions/send_request.hpp"
#include "faces/away_mark.hpp"
#include "faces/key_canvas.hpp"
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
    // The pictures of the key's two states.
    const std::string picture =
        *on ? "./images/keys/farming-mode-on@2x.png" : "./images/keys/farming-mode@2x.png";
    if (!in.dial()) {
        // The image is set but holds none, which resets the key to its state's own picture. Left
        // unset, the image would not be sent and an earlier away picture would stay.
        if (!in.away)
            return draw_face(KeyFace{.image = std::optional<std::string>(), .state = state});
        return draw_with([&caches = in.caches.drawing, picture, state] {
            auto canvas = faces::new_canvas_from_file(caches, picture);
            return std::optional<KeyFace>(
                KeyFace{.image = faces::finish_face(caches, canvas, true), .state = state});
        });
    }
    return draw_with(
        [&caches = in.caches.drawing,
         name = in.host.dial_texts().state_name(kinds::farming_mode.uuid, *on ? 1u : 0u), picture,
         away = in.away] {
            auto icon = faces::strip_icon(caches, picture, away);
            return std::optional<KeyFace>(strip_face(figure_strip(std::move(icon), name, "")));
        });
}

boost::asio::awaitable<void> FarmingModeAction::key_up(host::HostEvent event, host::HostLink host) {
    if (!send_request(host, web_app_, vorn::build_request("farmingMode"))) {
        host.show_alert(event.context);
    }
    co_return;
}

}  // namespace plugin::actions
