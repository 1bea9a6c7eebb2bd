#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vorn/app_addresses.hpp"

namespace plugin::server {

// Port of the companion server unless VORN_COMPANION_PORT says otherwise.
inline constexpr std::uint16_t default_port = 9120;

// How often the companion server tries again to listen on its port, unless
// VORN_COMPANION_RETRY_MS says otherwise: the Stream Deck application would start a plugin that
// ended again after about as long.
inline constexpr std::chrono::milliseconds default_bind_retry{10000};

// Where the companion server listens and whom it lets in.
struct ServerConfig {
    // The port on 127.0.0.1; none when the configured value is not a port number.
    std::optional<std::uint16_t> port = default_port;
    // The configured port text, as given (for the binding error message).
    std::string port_text = std::to_string(default_port);
    // Browser origins allowed to open a connection, normalized by origin_of.
    std::vector<std::string> allowed_origins;
    // How long a new connection waits for the host's stored global settings before it is
    // closed (they normally arrive within milliseconds of the start).
    std::chrono::steady_clock::duration settings_wait = std::chrono::seconds(30);
    // How long the server waits before it tries again to listen on a port it could not have
    // (another program holds it).
    std::chrono::steady_clock::duration bind_retry = default_bind_retry;
};

// The server's settings of a run given `port` (VORN_COMPANION_PORT), `retry_ms`
// (VORN_COMPANION_RETRY_MS: milliseconds, 1 to 3,600,000; another value keeps the default) and the
// web app's addresses, whose origins are let in; none given keeps the default.
ServerConfig server_config(std::optional<std::string> port, std::optional<std::string> retry_ms,
                           const vorn::AppAddresses& app);

// A decimal port number from 1 to 65535 and nothing else.
std::optional<std::uint16_t> parse_port(std::string_view text);

// The origin of an absolute http(s) or ws(s) address as a browser writes it: lower-case scheme
// and host, and the port only when it is not the scheme's default ("https://app.example:8443").
// Nothing when `url` is not such an address.
std::optional<std::string> origin_of(std::string_view url);

}  // namespace plugin::server
