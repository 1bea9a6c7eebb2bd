#pragma once

#include <array>
#include <boost/json/value.hpp>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "async/async_latch.hpp"
#include "async/clock.hpp"

namespace plugin::host {

// The twenty host events the plugin takes in. dialPress is what hosts before Stream Deck 6.5 send
// for a dial's push and its release (its "pressed" tells which); later hosts send dialDown and
// dialUp.
enum class EventKind {
    did_receive_settings,
    did_receive_global_settings,
    key_down,
    key_up,
    dial_down,
    dial_up,
    dial_rotate,
    dial_press,
    touch_tap,
    will_appear,
    will_disappear,
    title_parameters_did_change,
    device_did_connect,
    device_did_disconnect,
    application_did_launch,
    application_did_terminate,
    system_did_wake_up,
    property_inspector_did_appear,
    property_inspector_did_disappear,
    send_to_plugin,
};

// A decoded host message as handlers receive it. Members the host did not send are empty
// (texts) or null (payload); deviceDidConnect's "deviceInfo" (an object) is its payload.
// `sequence` and `arrived` are stamped by the reader (DispatchLink::stamp_arrival) when the frame
// arrives, and so are a keyUp's `double_press`, `ends_long_press` and `down_sequence`: events are
// handled by concurrent tasks, so their order and time, and what depends on them, are taken
// there.
struct HostEvent {
    EventKind kind{};
    std::string action;
    std::string context;
    std::string device;
    boost::json::value payload;
    bool double_press = false;
    std::uint64_t sequence = 0;
    async::Clock::time_point arrived{};
    // On keyUp events: the sequence of the same key's keyDown that this release ends, 0 when
    // no keyDown came since the key's previous release.
    std::uint64_t down_sequence = 0;
    // On keyUp events: a long press of the key fired since its previous release; the release
    // then calls no key_up.
    bool ends_long_press = false;
    // On releases of a key or a dial (keyUp, dialUp, dialPress released): opened once this
    // release has been handled; and that of the same key's release before it, none when there
    // was none. A key's releases are handled in the order they arrived, whatever order their
    // tasks run in.
    std::shared_ptr<async::AsyncLatch> release_handled;
    std::shared_ptr<async::AsyncLatch> previous_release;

    // "payload"."controller": a dial ("Encoder") or a key (anything else, or none).
    bool on_dial = false;
    // dialRotate: how far the dial turned, in ticks, positive clockwise.
    std::int32_t ticks = 0;
    // dialRotate: turned while pushed; dialPress: pushed (true) or released.
    bool pressed = false;
    // touchTap: a long touch.
    bool hold = false;
    // touchTap: where the strip was touched, [x, y] on the dial's 200 × 100 segment, when told.
    std::optional<std::array<std::int32_t, 2>> tap_position;

    // "payload"."settings", or null when absent.
    const boost::json::value& settings() const;
    // "payload"."application" as text (applicationDidLaunch and applicationDidTerminate).
    std::string application() const;
};

// Decodes one text frame from the host; nothing when it is not JSON (a number too large for a
// double, such as 1e400, included), not an object, names no known event, or holds "action",
// "context" or "device" that are not texts or a payload that is not an object; nothing either
// for a dial or touch event whose members of its own do not fit: "ticks" not a whole number (held
// to the 32-bit range; none turns by 0), "pressed" or "hold" not a boolean, "tapPos" not two whole
// numbers. A "controller" that is not "Encoder" stands for a key.
std::optional<HostEvent> decode_event(std::string_view text);

// The wire name of an event kind ("keyDown" for EventKind::key_down).
std::string_view event_name(EventKind kind);

// Whether events of `kind` are what a player does on the device: a key pressed or released, a
// dial turned, pushed or released, the touch strip tapped.
bool is_player_input(EventKind kind);

// What an event does to a key's or a dial's press: begins it (keyDown, dialDown, dialPress
// pushed), ends it (keyUp, dialUp, dialPress released), or neither.
enum class PressEdge { none, press, release };
PressEdge press_edge(const HostEvent& event);

}  // namespace plugin::host
