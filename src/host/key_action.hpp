#pragma once

#include <boost/asio/awaitable.hpp>
#include <string>
#include <string_view>
#include <utility>

#include "host/host_event.hpp"
#include "host/host_link.hpp"
#include "host/kind_facts.hpp"

namespace plugin::host {

// One kind of key, with its fixed facts. The plugin makes one instance per kind at start, which
// serves every key of the kind and is called from many tasks at once: what an instance keeps
// between events (a drawn kind's draws, the app key's press outcomes) is guarded by locks of its
// own. Every operation not overridden does nothing, so a kind without behaviour of its own is a
// KeyAction as it is; but for a dial, whose push and touch do what a press of the key does unless
// the kind says otherwise. Each handler gets its own copy of the event and of the HostLink.
class KeyAction {
public:
    explicit KeyAction(const KindFacts& facts) : facts_(facts) {}
    virtual ~KeyAction() = default;

    const KindFacts& facts() const { return facts_; }
    std::string_view uuid() const { return facts_.uuid; }

    virtual boost::asio::awaitable<void> will_appear(HostEvent, HostLink) { co_return; }
    virtual boost::asio::awaitable<void> will_disappear(HostEvent, HostLink) { co_return; }
    virtual boost::asio::awaitable<void> key_down(HostEvent, HostLink) { co_return; }
    virtual boost::asio::awaitable<void> key_up(HostEvent, HostLink) { co_return; }
    // Called with the keyDown event, under the press lock, once the key has been held for
    // `timeout` milliseconds (the kind's long_press_ms).
    virtual boost::asio::awaitable<void> long_press(HostEvent, float /*timeout*/, HostLink) {
        co_return;
    }
    virtual boost::asio::awaitable<void> did_receive_settings(HostEvent, HostLink) { co_return; }
    virtual boost::asio::awaitable<void> did_receive_global_settings(HostEvent, HostLink) {
        co_return;
    }
    // A dial pushed (dialDown, or dialPress pushed): key_down's by default.
    virtual boost::asio::awaitable<void> dial_down(HostEvent event, HostLink link) {
        return key_down(std::move(event), std::move(link));
    }
    // A dial released (dialUp, or dialPress released), its double press and the sequence of the
    // push it ends decided as a key's: key_up's by default. A dial has no long press.
    virtual boost::asio::awaitable<void> dial_up(HostEvent event, HostLink link) {
        return key_up(std::move(event), std::move(link));
    }
    // A dial turned by `event.ticks`.
    virtual boost::asio::awaitable<void> dial_rotate(HostEvent, HostLink) { co_return; }
    // The strip touched: in a dial stack the host takes the push to step through the stack, so a
    // touch does what the push does (key_down, then key_up ending it); a long touch (`hold`) of a
    // kind with a long press does what holding the key does (long_press).
    virtual boost::asio::awaitable<void> touch_tap(HostEvent event, HostLink link);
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
    // Draws every visible key of the kind again, from the data as it is now: what its face shows
    // beyond its data changed (the web app came or went), or the host woke from sleep.
    virtual boost::asio::awaitable<void> redraw_keys(HostLink) { co_return; }
    virtual boost::asio::awaitable<void> property_inspector_did_appear(HostEvent, HostLink) {
        co_return;
    }
    virtual boost::asio::awaitable<void> property_inspector_did_disappear(HostEvent, HostLink) {
        co_return;
    }
    virtual boost::asio::awaitable<void> send_to_plugin(HostEvent, HostLink) { co_return; }

private:
    const KindFacts facts_;
};

}  // namespace plugin::host
