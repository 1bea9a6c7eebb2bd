#include "host/dispatch.hpp"

#include <chrono>
#include <memory>

#include "host/dispatch_link.hpp"
#include "host/plugin_messages.hpp"

namespace plugin::host {
namespace json = boost::json;

namespace {

using Clock = async::Clock;

float elapsed_ms(Clock::time_point since, Clock::time_point now) {
    return std::chrono::duration<float, std::milli>(now - since).count();
}

// Watches a held key: every tick (the first at once, missed ones at once after each other)
// checks whether a release of the key arrived since it went down, and fires long_press once
// `timeout` has passed since the keyDown arrived, unless a release arrived first.
boost::asio::awaitable<void> watch_long_press(const HostEvent& event, const HostLink& link,
                                              KeyAction& action, float timeout) {
    const DispatchLink state(link);
    const Clock& clock = state.clock();
    KeyPresses& presses = state.presses();
    auto next_tick = clock.now();
    for (;;) {
        co_await clock.sleep_until(next_tick);
        next_tick += long_press_tick;
        auto guard = co_await presses.lock();
        if (presses.released_since(event.context, event.sequence)) co_return;
        const auto now = clock.now();
        if (elapsed_ms(event.arrived, now) >= timeout) {
            if (presses.fire_long_press(event.context, event.sequence, now)) {
                co_await action.long_press(event, timeout, link);
            }
            co_return;
        }
    }
}

boost::asio::awaitable<void> handle_key_down(HostEvent event, HostLink link,
                                             const ActionRegistry& registry) {
    KeyAction* action = registry.find(event.action);
    if (!action) co_return;
    const float timeout = action->facts().long_press_ms;
    co_await action->key_down(event, link);
    if (timeout > 0) co_await watch_long_press(event, link, *action, timeout);
}

// Opens a release's latch when its handling ends, however it ends: the key's next release waits
// for it.
struct ReleaseHandled {
    std::shared_ptr<async::AsyncLatch> latch;
    ~ReleaseHandled() {
        if (latch) latch->open();
    }
};

// Whether the release is a double press and whether it ends a long press were decided when it
// arrived (DispatchLink::stamp_arrival): the tasks of one key's events may run in any order.
boost::asio::awaitable<void> handle_key_up(HostEvent event, HostLink link,
                                           const ActionRegistry& registry) {
    // After the key's release before this one: a double press that sends a loadout to the vault
    // reaches the web app after the release that applied it.
    const ReleaseHandled handled{event.release_handled};
    if (event.previous_release) co_await event.previous_release->wait();
    {
        // A long press that runs holds the press lock: key_up comes after it.
        auto guard = co_await DispatchLink(link).presses().lock();
    }
    if (event.ends_long_press) co_return;
    if (KeyAction* action = registry.find(event.action)) {
        co_await action->key_up(std::move(event), link);
    }
}

// A dial's push (dialDown, or dialPress pushed) or release (dialUp, dialPress released). A release
// comes after the dial's release before it, as a key's does; a dial has no long press.
boost::asio::awaitable<void> handle_dial_push(HostEvent event, HostLink link,
                                              const ActionRegistry& registry) {
    const ReleaseHandled handled{event.release_handled};
    if (event.previous_release) co_await event.previous_release->wait();
    KeyAction* action = registry.find(event.action);
    if (!action) co_return;
    if (press_edge(event) == PressEdge::press) {
        co_await action->dial_down(std::move(event), link);
    } else {
        co_await action->dial_up(std::move(event), link);
    }
}

boost::asio::awaitable<void> handle_will_appear(HostEvent event, HostLink link,
                                                const ActionRegistry& registry) {
    const DispatchLink state(link);
    auto guard = co_await state.keys().lock();
    state.settings().take(event);
    state.keys().add(guard, event.action, event.context);
    KeyAction* action = registry.find(event.action);
    if (!action) co_return;
    // The strip gets its layout before anything the key shows.
    if (event.on_dial) {
        state.dials().appeared(event.context, action->facts().dial_layout,
                               link.dial_texts().trigger(event.action));
    }
    co_await action->will_appear(std::move(event), link);
}

boost::asio::awaitable<void> handle_will_disappear(HostEvent event, HostLink link,
                                                   const ActionRegistry& registry) {
    const DispatchLink state(link);
    auto guard = co_await state.keys().lock();
    state.keys().remove(guard, event.action, event.context);
    const std::string context = event.context;
    if (KeyAction* action = registry.find(event.action)) {
        co_await action->will_disappear(std::move(event), link);
    }
    // After the kind has forgotten the key's draws: a draw still running composes for a dial.
    state.dials().disappeared(context);
}

// The echoes' task: while it runs, the reader folds later echoes into one waiting document
// rather than starting a task for each (a burst of echoes held a task each, all waiting their
// turn on the pool). Before each action it merges what came meanwhile, so that a kind drawn later
// shows the latest; when an echo came after the first action, the actions go round again, and
// those whose keys show that data already ask for nothing.
boost::asio::awaitable<void> handle_global_settings(HostEvent event, HostLink link,
                                                    const ActionRegistry& registry) {
    GlobalSettings& global = DispatchLink(link).global();
    global.merge_arrived(event);
    struct Turn {
        GlobalSettings& global;
        bool ended = false;
        ~Turn() {
            if (!ended) global.abandon_turn();
        }
    } turn{global};
    for (;;) {
        bool merged_late = false;
        bool first = true;
        // The drawing actions only ask for their keys' draws here: the echoes that come while a
        // kind draws give each of its keys at most one more draw (async::KeyDraws).
        for (const auto& action : registry.all()) {
            if (global.merge_folded() && !first) merged_late = true;
            first = false;
            co_await action->did_receive_global_settings(event, link);
        }
        if (!merged_late && !global.end_turn()) break;
    }
    turn.ended = true;
}

// Calls `op` on every registered action, one after another.
template <class Op>
boost::asio::awaitable<void> broadcast(const ActionRegistry& registry, Op op) {
    // Each action is awaited before the next one starts; an exception from one ends the loop, and
    // those after it are not called.
    for (const auto& action : registry.all()) co_await op(*action);
}

}  // namespace

boost::asio::awaitable<void> redraw_every_key(const ActionRegistry& registry, HostLink link) {
    co_await broadcast(registry, [&](KeyAction& a) { return a.redraw_keys(link); });
}

boost::asio::awaitable<void> handle_event(HostEvent event, HostLink link, WebAppLink web_app,
                                          const ActionRegistry& registry) {
    switch (event.kind) {
        case EventKind::did_receive_settings: {
            DispatchLink(link).settings().take(event);
            if (KeyAction* a = registry.find(event.action)) {
                co_await a->did_receive_settings(std::move(event), link);
            }
            co_return;
        }
        case EventKind::did_receive_global_settings:
            co_return co_await handle_global_settings(std::move(event), link, registry);
        case EventKind::key_down:
            co_return co_await handle_key_down(std::move(event), link, registry);
        case EventKind::key_up:
            co_return co_await handle_key_up(std::move(event), link, registry);
        case EventKind::dial_down:
        case EventKind::dial_up:
        case EventKind::dial_press:
            co_return co_await handle_dial_push(std::move(event), link, registry);
        case EventKind::will_appear:
            co_return co_await handle_will_appear(std::move(event), link, registry);
        case EventKind::will_disappear:
            co_return co_await handle_will_disappear(std::move(event), link, registry);
        case EventKind::device_did_connect:
            co_return co_await broadcast(
                registry, [&](KeyAction& a) { return a.device_did_connect(event, link); });
        case EventKind::device_did_disconnect:
            co_return co_await broadcast(registry, [&](KeyAction& a) {
                return a.device_did_disconnect(event.device, link);
            });
        case EventKind::application_did_launch:
            co_return co_await broadcast(registry, [&](KeyAction& a) {
                return a.application_did_launch(event.application(), link);
            });
        case EventKind::application_did_terminate:
            co_return co_await broadcast(registry, [&](KeyAction& a) {
                return a.application_did_terminate(event.application(), link);
            });
        case EventKind::system_did_wake_up:
            // The host may have shown the keys anew, and the web app may have gone meanwhile.
            DispatchLink(link).data_changed();
            co_await redraw_every_key(registry, link);
            co_return co_await broadcast(registry,
                                         [&](KeyAction& a) { return a.system_did_wake_up(link); });
        default:
            break;
    }

    KeyAction* action = registry.find(event.action);
    if (!action) co_return;
    if (event.kind == EventKind::send_to_plugin && is_plugin_message(event.payload)) {
        action = registry.find(shared_action);
        if (!action) co_return;
    }
    switch (event.kind) {
        case EventKind::dial_rotate:
            co_await action->dial_rotate(std::move(event), link);
            break;
        case EventKind::touch_tap:
            co_await action->touch_tap(std::move(event), link);
            break;
        case EventKind::title_parameters_did_change:
            co_await action->title_parameters_did_change(std::move(event), link);
            break;
        case EventKind::property_inspector_did_appear:
            if (action->facts().uses_web_app) {
                co_await web_app.page_appeared(event.action, event.context);
            }
            co_await action->property_inspector_did_appear(std::move(event), link);
            break;
        case EventKind::property_inspector_did_disappear:
            web_app.page_disappeared(event.context);
            co_await action->property_inspector_did_disappear(std::move(event), link);
            break;
        case EventKind::send_to_plugin:
            co_await action->send_to_plugin(std::move(event), link);
            break;
        default:
            break;
    }
}

}  // namespace plugin::host
