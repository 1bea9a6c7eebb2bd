#pragma once

#include <boost/asio/awaitable.hpp>
#include <boost/json/value.hpp>
#include <string>

#include "host/key_action.hpp"

namespace plugin::actions {

// The shape of the keys that show data of the global settings (vault, postmaster, power,
// farming mode): a key is drawn when it appears, when its settings change and, one visible key
// after another, when the global settings change. A kind gives its drawing and its press.
class DisplayKey : public host::KeyAction {
public:
    // Draws the key with the settings of the event.
    boost::asio::awaitable<void> will_appear(host::HostEvent event, host::HostLink host) override;
    // Redraws the key with its new settings.
    boost::asio::awaitable<void> did_receive_settings(host::HostEvent event,
                                                      host::HostLink host) override;
    // Redraws every visible key of this kind that has cached settings, one after another.
    boost::asio::awaitable<void> did_receive_global_settings(host::HostEvent event,
                                                             host::HostLink host) override;

protected:
    // Draws the key `context` from `settings` (the event's, or the cached ones after a change of
    // the global settings) and the global settings: queues its image or state, or nothing when
    // the data does not fit. Never waits; any thread.
    virtual void draw(const std::string& context, const host::HostLink& host,
                      const boost::json::value& settings) const = 0;
};

}  // namespace plugin::actions
