/*
 * Routes three host events to the `draw` each kind supplies. The first two pass on the event's own
 * settings; a change of the global settings carries none for a key, so the cached ones are used.
 */
#include "actions/display_key.hpp"

namespace plugin::actions {

boost::asio::awaitable<void> DisplayKey::will_appear(host::HostEvent event, host::HostLink host) {
    draw(event.context, host, event.settings());
    co_return;
}

boost::asio::awaitable<void> DisplayKey::did_receive_settings(host::HostEvent event,
                                                              host::HostLink host) {
    draw(event.context, host, event.settings());
    co_return;
}

boost::asio::awaitable<void> DisplayKey::did_receive_global_settings(host::HostEvent,
                                                                     host::HostLink host) {
    for (const auto& context : co_await host.visible_contexts(uuid())) {
        // A visible key without cached settings is skipped and keeps its picture.
        if (const auto settings = host.settings_value(context)) draw(context, host, *settings);
    }
}

}  // namespace plugin::actions
