#pragma once

#include <boost/json/object.hpp>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace plugin::app {

// The host's command line: "-port" P "-pluginUUID" U "-registerEvent" E "-info" JSON.
struct HostArgs {
    std::int32_t port = 0;
    std::string plugin_uuid;
    std::string register_event;
    boost::json::object info;
};

// Either the arguments or the reason they cannot be used.
struct HostArgsResult {
    std::optional<HostArgs> args;
    std::string error;
};

// Scans `argv` left to right: an argument equal to one of the four option names takes the next
// argument as its value; everything else is skipped; a later occurrence overrides an earlier one.
HostArgsResult parse_host_args(std::span<const std::string_view> argv);

}  // namespace plugin::app
