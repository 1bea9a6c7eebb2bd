#include "host/key_action.hpp"

namespace plugin::host {

boost::asio::awaitable<void> KeyAction::touch_tap(HostEvent event, HostLink link) {
    if (event.hold && facts_.long_press_ms > 0) {
        co_await long_press(std::move(event), facts_.long_press_ms, std::move(link));
        co_return;
    }
    co_await key_down(event, link);
    // The touch is the press and its release at once: the release ends this press.
    event.down_sequence = event.sequence;
    co_await key_up(std::move(event), std::move(link));
}

}  // namespace plugin::host
