#include "host/replay_guard.hpp"

#include <unistd.h>

#include "files/write_line.hpp"

namespace plugin::host {

namespace {

bool is_press(EventKind kind) {
    return kind == EventKind::key_down;
}
bool is_release(EventKind kind) {
    return kind == EventKind::key_up;
}

}  // namespace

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
    if (!settings_arrived_) {
        ++ignored_;
        if (is_press(event.kind)) held_.insert(event.context);
        if (is_release(event.kind)) held_.erase(event.context);
        return false;
    }
    if (held_.empty()) return true;
    // A release whose press was ignored is ignored too; a new press of the key starts afresh.
    if (is_release(event.kind)) return held_.erase(event.context) == 0;
    if (is_press(event.kind)) held_.erase(event.context);
    return true;
}

}  // namespace plugin::host
