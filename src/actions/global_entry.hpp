#pragma once

#include <optional>
#include <string_view>

#include "actions/settings_fields.hpp"
#include "host/host_link.hpp"

namespace plugin::actions {

// The member `key` of the global settings read as the record T. None when the member is absent
// or null (no data yet) and when it does not fit T. Reads the cache under its lock only for the
// copy; any thread.
template <class T>
std::optional<T> global_entry(const host::HostLink& host, std::string_view key) {
    const auto settings = host.global_settings_object();
    auto it = settings.find(key);
    if (it == settings.end() || it->value().is_null()) return std::nullopt;
    return read_record<T>(it->value());
}

}  // namespace plugin::actions
