/*
 * Stamps an event's time and sequence number first, then hands it to the press and device records.
 */
#include "host/dispatch_link.hpp"

namespace plugin::host {

void DispatchLink::stamp_arrival(HostEvent& event) const {
    event.arrived = clock().now();
    event.sequence = settings().next_sequence();
    if (press_edge(event) != PressEdge::none) presses().record(event);
    devices().record(event);
}

}  // namespace plugin::host
