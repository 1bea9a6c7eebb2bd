/*
 * Answers which device a key is on, and of what type, by joining two maps under one mutex: keys_
 * from key to device and types_ from device to type. Registration info and events fill them
 * independently, so a key may be known before its device. of_key() gives a result when both halves
 * are there.
 */
#include "host/devices.hpp"

#include <boost/json/array.hpp>
#include <limits>

namespace plugin::host {
namespace json = boost::json;

namespace {

// The "type" member of `info` as a whole number; none when absent or of another kind.
std::optional<std::int64_t> device_type(const json::value& info) {
    const json::object* object = info.if_object();
    const json::value* type = object ? object->if_contains("type") : nullptr;
    if (!type) return std::nullopt;
    if (const std::int64_t* whole = type->if_int64()) return *whole;
    // The number may be held unsigned: 2 still gives 2, while 2^63 and above do not fit and give
    // none.
    if (const std::uint64_t* large = type->if_uint64();
        large && *large <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
        return static_cast<std::int64_t>(*large);
    }
    return std::nullopt;
}

}  // namespace

void Devices::take_info(const json::object& info) {
    const json::value* devices = info.if_contains("devices");
    const json::array* entries = devices ? devices->if_array() : nullptr;
    if (!entries) return;
    for (const json::value& entry : *entries) {
        const json::object* object = entry.if_object();
        const json::value* id = object ? object->if_contains("id") : nullptr;
        if (id && id->is_string()) connected(id->get_string(), entry);
    }
}

void Devices::connected(std::string_view device, const json::value& device_info) {
    std::lock_guard lock(mutex_);
    // A device without a usable type is stored too, and connecting again replaces the earlier
    // type.
    types_.insert_or_assign(std::string(device), device_type(device_info));
}

void Devices::record(const HostEvent& event) {
    switch (event.kind) {
        case EventKind::device_did_connect:
            // connected() takes mutex_ itself, and the mutex is not recursive, so this case must
            // not lock.
            connected(event.device, event.payload);
            break;
        case EventKind::device_did_disconnect: {
            std::lock_guard lock(mutex_);
            // The device's keys stay in keys_: of_key() gives none for them until the device
            // connects again.
            if (auto it = types_.find(event.device); it != types_.end()) types_.erase(it);
            break;
        }
        case EventKind::will_appear: {
            std::lock_guard lock(mutex_);
            keys_.insert_or_assign(event.context, event.device);
            break;
        }
        case EventKind::will_disappear: {
            std::lock_guard lock(mutex_);
            if (auto it = keys_.find(event.context); it != keys_.end()) keys_.erase(it);
            break;
        }
        default:
            break;
    }
}

std::optional<Devices::KeyDevice> Devices::of_key(std::string_view context) const {
    std::lock_guard lock(mutex_);
    const auto key = keys_.find(context);
    if (key == keys_.end()) return std::nullopt;
    const auto device = types_.find(key->second);
    if (device == types_.end() || !device->second) return std::nullopt;
    return KeyDevice{key->second, *device->second};
}

}  // namespace plugin::host
