#pragma once

#include "async/clock.hpp"
#include "host/host_event.hpp"
#include "host/host_link.hpp"

namespace plugin::host {

// The event reader's and the dispatcher's view of a HostLink's services (and of tests that play
// the host): arrival stamps, and the services as the host's events change them, with the press
// records the keys never see. Made from a HostLink, it shares that link's services; cheap to
// copy; any thread. Locks: docs/ARCHITECTURE.md, "Locks and their order".
class DispatchLink : public HostLink {
public:
    explicit DispatchLink(const HostLink& link) : HostLink(link) {}

    // Gives `event` the next sequence number and the clock's time; a press or release of a key or
    // a dial is then decided and recorded by the press records (KeyPresses::record), and the
    // devices and keys' devices follow what it tells (Devices::record). Called by the reader, in
    // arrival order.
    void stamp_arrival(HostEvent& event) const;
    const async::Clock& clock() const { return link_clock(); }

    KeySettings& settings() const { return settings_service(); }
    GlobalSettings& global() const { return global_service(); }
    VisibleKeys& keys() const { return keys_service(); }
    KeyPresses& presses() const { return presses_service(); }
    Dials& dials() const { return dials_service(); }
    WebAppPresence& presence() const { return presence_service(); }
    // Counts a change that every key's face must be drawn anew for (the host's wake from sleep).
    void data_changed() const { version_service().changed(); }
    Devices& devices() const { return devices_service(); }
};

}  // namespace plugin::host
