#pragma once

#include <cstddef>
#include <string>
#include <unordered_set>

#include "host/host_event.hpp"

namespace plugin::host {

// What the reader lets through before the host's stored global settings: a host may hold the
// events of a plugin that was not running and hand all of them, presses included, to the next
// process it starts, before it answers that process's getGlobalSettings. A press acted on then
// would open the web app or pull an item minutes after the player pressed the key, so what the
// player did on the device before the first didReceiveGlobalSettings arrived is ignored, and so
// is the release of a key or dial whose press was ignored, even when it comes after the settings
// (the release would act as a whole press: a pull, a farming-mode toggle). Keys appearing, their
// settings and everything else go through. Used by the reader alone, in arrival order.
class ReplayGuard {
public:
    // Whether `event`, the next to arrive, is to be handled.
    bool admits(const HostEvent& event);
    // How many events were ignored before the stored settings arrived.
    std::size_t ignored() const { return ignored_; }

private:
    bool settings_arrived_ = false;
    std::size_t ignored_ = 0;
    // Contexts whose last press was ignored and whose release has not come yet.
    std::unordered_set<std::string> held_;
};

}  // namespace plugin::host
