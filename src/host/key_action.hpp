#pragma once

#include <boost/asio/awaitable.hpp>
#include <string>
#include <string_view>

#include "host/host_event.hpp"
#include "host/host_link.hpp"

namespace plugin::host {

// One kind of key. The plugin makes one instance per kind at start; instances keep no state of
// their own and are called from many tasks at once. Every operation not overridden does nothing.
// Each handler gets its own copy of the event and of the HostLink.
class KeyAction {
public:
    virtual ~KeyAction() = default;

    virtual std::string_view uuid() const = 0;
    // Milliseconds a key must be held for `long_press`; 0 turns long-press detection off.
    virtual float long_press_timeout() const { return 0.0f; }
    // Whether the key works through the web app: its settings page then shows the link to the
    // web app, which the dispatcher sends it while it is open.
    virtual bool uses_web_app() const { return false; }

    virtual boost::asio::awaitable<void> will_appear(HostEvent, HostLink) { co_return; }
    virtual boost::asio::awaitable<void> will_disappear(HostEvent, HostLink) { co_return; }
    virtual boost::asio::awaitable<void> key_down(HostEvent, HostLink) { co_return; }
    virtual boost::asio::awaitable<void> key_up(HostEvent, HostLink) { co_return; }
    // Called with the keyDown event, under the press lock, once the key has been held for
    // `timeout` milliseconds.
    virtual boost::asio::awaitable<void> long_press(HostEvent, float /*timeout*/, HostLink) {
        co_return;
    }
    virtual boost::asio::awaitable<void> did_receive_settings(HostEvent, HostLink) { co_return; }
    virtual boost::asio::awaitable<void> did_receive_global_settings(HostEvent, HostLink) {
        co_return;
    }
    virtual boost::asio::awaitable<void> dial_rotate(HostEvent, HostLink) { co_return; }
    virtual boost::asio::awaitable<void> dial_press(HostEvent, HostLink) { co_return; }
    virtual boost::asio::awaitable<void> touch_tap(HostEvent, HostLink) { co_return; }
    virtual boost::asio::awaitable<void> title_parameters_did_change(HostEvent, HostLink) {
        co_return;
    }
    virtual boost::asio::awaitable<void> device_did_connect(HostEvent, HostLink) { co_return; }
    virtual boost::asio::awaitable<void> device_did_disconnect(std::string /*device*/, HostLink) {
        co_return;
    }
    virtual boost::asio::awaitable<void> application_did_launch(std::string /*app*/, HostLink) {
        co_return;
    }
    virtual boost::asio::awaitable<void> application_did_terminate(std::string /*app*/, HostLink) {
        co_return;
    }
    virtual boost::asio::awaitable<void> system_did_wake_up(HostLink) { co_return; }
    virtual boost::asio::awaitable<void> property_inspector_did_appear(HostEvent, HostLink) {
        co_return;
    }
    virtual boost::asio::awaitable<void> property_inspector_did_disappear(HostEvent, HostLink) {
        co_return;
    }
    virtual boost::asio::awaitable<void> send_to_plugin(HostEvent, HostLink) { co_return; }
};

}  // namespace plugin::host
