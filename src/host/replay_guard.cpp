/*
 * Filters events with one flag and a set of contexts: until the settings flag is set, player input
 * is dropped and its presses are remembered; afterwards the set alone decides which releases to
 * drop.
 */
#include "host/replay_guard.hpp"

#include <unistd.h>

#include "files/write_line.hpp"

namespace plugin::host {

bool ReplayGuard::admits(const HostEvent& event) {
    if (event.kind == EventKind::did_receive_global_settings && !settings_arrived_) {
        if (ignored_ > 0) {
            files::write_line(STDERR_FILENO,
                              "ignored " + std::to_string(ignored_) +
                                  " key, dial or touch events that came before the stored "
                                  "global settings");
        }
        settings_arrived_ = true;
    }
    if (!is_player_input(event.kind)) return true;
    const PressEdge edge = press_edge(event);
    if (!settings_arrived_) {
        ++ignored_;
        if (edge == PressEdge::press) held_.insert(event.context);
        // A press and release both dropped here leave nothing held, so the key's next release is
        // admitted.
        if (edge == PressEdge::release) held_.erase(event.context);
        return false;
    }
    if (held_.empty()) return true;
    // A release whose press was ignored is ignored too; a new press of the key starts afresh.
    if (edge == PressEdge::release) return held_.erase(event.context) == 0;
    // Without this, the release of this admitted press would be taken for that of the ignored one.
    if (edge == PressEdge::press) held_.erase(event.context);
    return true;
}

}  // namespace plugin::host
