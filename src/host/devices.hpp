#pragma once

#include <boost/json/object.hpp>
#include <boost/json/value.hpp>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "host/host_event.hpp"

namespace plugin::host {

// The devices the host has told of, each with its type (the host's device "type": 0 Stream Deck,
// 1 Mini, 2 XL, ...), and the device of each key on screen: what a settings page needs to switch
// its key's device to a profile. Filled from the registration info, then by the reader with each
// event as it arrives (DispatchLink::stamp_arrival), so that a page's message finds what the
// events before it said whichever of their tasks ran first; any thread.
class Devices {
public:
    // A key's device and that device's type.
    struct KeyDevice {
        std::string device;
        std::int64_t type = 0;
    };

    // The devices of the registration info (-info): each entry of "devices" with a text "id";
    // its "type" when that is a whole number.
    void take_info(const boost::json::object& info);
    // Takes in what `event` tells: a device connected (deviceDidConnect, its "type" from the
    // deviceInfo when that is a whole number) or gone (deviceDidDisconnect), a key on its device
    // (willAppear) or gone (willDisappear). Other events change nothing.
    void record(const HostEvent& event);

    // The device of the key `context` and its type; none for a key not on screen or on a device
    // not connected or of no known type.
    std::optional<KeyDevice> of_key(std::string_view context) const;

private:
    void connected(std::string_view device, const boost::json::value& device_info);

    mutable std::mutex mutex_;
    std::map<std::string, std::optional<std::int64_t>, std::less<>> types_;  // mutex_
    std::map<std::string, std::string, std::less<>> keys_;                   // mutex_
};

}  // namespace plugin::host
