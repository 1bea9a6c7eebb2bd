#include "net/icon_url.hpp"

#ifndef VORN_ICON_HOST_BUILD
#error "VORN_ICON_HOST_BUILD must be defined by the build (CMake cache variable VORN_ICON_HOST)"
#endif

namespace plugin::net {

std::string configured_icon_host(const std::optional<std::string>& configured) {
    return choose_icon_host_base(configured ? configured->c_str() : nullptr, VORN_ICON_HOST_BUILD);
}

std::string choose_icon_host_base(const char* from_environment, std::string_view from_build) {
    // An empty value is taken as unset: it would make every icon URL a bare path.
    if (from_environment != nullptr && *from_environment != '\0') return from_environment;
    return std::string(from_build);
}

std::optional<std::string> icon_url(std::string_view base, std::optional<std::string_view> path) {
    // The view is dereferenced only after the null check.
    if (!path || !path->starts_with('/')) return std::nullopt;
    std::string url;
    url.reserve(base.size() + path->size());
    url.append(base).append(*path);
    return url;
}

}  // namespace plugin::net
