#pragma once

#include <boost/json/value.hpp>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "async/async_latch.hpp"
#include "async/clock.hpp"

namespace plugin::host {

// The eighteen host events the plugin takes in.
enum class EventKind {
    did_receive_settings,
    did_receive_global_settings,
    key_down,
    key_up,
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
// (texts) or null (payload). `sequence` and `arrived` are stamped by the reader
// (DispatchLink::stamp_arrival) when the frame arrives, and so are a keyUp's `double_press`,
// `ends_long_press` and `down_sequence`: events are handled by concurrent tasks, so their order
// and time, and what depends on them, are taken there.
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
    // On keyUp events: opened once this release has been handled; and that of the same key's
    // release before it, none when there was none. A key's releases are handled in the order
    // they arrived, whatever order their tasks run in.
    std::shared_ptr<async::AsyncLatch> release_handled;
    std::shared_ptr<async::AsyncLatch> previous_release;

    // "payload"."settings", or null when absent.
    const boost::json::value& settings() const;
    // "payload"."application" as text (applicationDidLaunch and applicationDidTerminate).
    std::string application() const;
};

// Decodes one text frame from the host; nothing when it is not JSON (a number too large for a
// double, such as 1e400, included), not an object, names no known event, or holds "action",
// "context" or "device" that are not texts or a payload that is not an object.
std::optional<HostEvent> decode_event(std::string_view text);

// The wire name of an event kind ("keyDown" for EventKind::key_down).
std::string_view event_name(EventKind kind);

// Whether events of `kind` are what a player does on the device: a key pressed or released, a
// dial turned or pressed, the touch strip tapped.
bool is_player_input(EventKind kind);

}  // namespace plugin::host
