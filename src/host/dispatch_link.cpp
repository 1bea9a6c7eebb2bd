#include "host/dispatch_link.hpp"

namespace plugin::host {

void DispatchLink::stamp_arrival(HostEvent& event) const {
    event.arrived = clock().now();
    event.sequence = settings().next_sequence();
    if (event.kind == EventKind::key_down || event.kind == EventKind::key_up) {
        presses().record(event);
    }
    devices().record(event);
}

}  // namespace plugin::host
