#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace plugin::net {

// `IconHostBase`: scheme and host of the game's web host ("https://" and a host name, no
// trailing slash), as the run is set up: `configured` (VORN_ICON_HOST in the run's settings) when
// given and not empty, else the build's value.
std::string configured_icon_host(const std::optional<std::string>& configured);

// The choice `configured_icon_host` makes, given the environment's value (null when unset) and
// the build's value.
std::string choose_icon_host_base(const char* from_environment, std::string_view from_build);

// The icon URL of an icon path: `base` immediately followed by the path, unchanged. No path
// gives no URL, and neither does a path that does not begin with "/" (appended, it could name
// another host: "@evil.example/x.png").
std::optional<std::string> icon_url(std::string_view base, std::optional<std::string_view> path);

}  // namespace plugin::net
