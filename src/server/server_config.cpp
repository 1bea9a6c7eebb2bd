/*
 * Turns configured texts into checked values for the companion server. server_config starts from
 * the defaults of ServerConfig and replaces them with what it is given, by way of parse_port and
 * origin_of. The request checks use the same two functions, so a configured address and a received
 * Origin header are compared in one normalized form.
 */
#include "server/server_config.hpp"

#include <algorithm>
#include <boost/url/parse.hpp>
#include <cctype>
#include <utility>

#include "parse/decimal.hpp"

namespace plugin::server {

namespace {

std::string lower(std::string_view text) {
    std::string out(text);
    // std::tolower is undefined for negative values other than EOF, hence the unsigned char
    // parameter.
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

}  // namespace

std::optional<std::uint16_t> parse_port(std::string_view text) {
    const auto value = parse::parse_decimal(text, 1, 65535, parse::Sign::refused);
    if (!value) return std::nullopt;
    return static_cast<std::uint16_t>(*value);
}

std::optional<std::string> origin_of(std::string_view url) {
    auto parsed = boost::urls::parse_absolute_uri(url);
    if (!parsed || !parsed->has_authority() || parsed->encoded_host().empty()) return std::nullopt;
    const std::string scheme = lower(parsed->scheme());
    std::string_view scheme_port;
    if (scheme == "https" || scheme == "wss") {
        scheme_port = "443";
    } else if (scheme == "http" || scheme == "ws") {
        scheme_port = "80";
    } else {
        return std::nullopt;
    }
    std::string origin = scheme + "://" + lower(parsed->encoded_host());
    if (parsed->has_port() && !parsed->port().empty() && parsed->port() != scheme_port) {
        origin += ':';
        origin += parsed->port();
    }
    return origin;
}

ServerConfig server_config(std::optional<std::string> port, std::optional<std::string> retry_ms,
                           const vorn::AppAddresses& app) {
    ServerConfig config;
    if (port) {
        config.port_text = std::move(*port);
        // A text that is no port number empties `port` instead of keeping the default, and
        // port_text still holds it.
        config.port = parse_port(config.port_text);
    }
    if (retry_ms) {
        if (auto ms = parse::parse_decimal(*retry_ms, 1, 3'600'000, parse::Sign::refused)) {
            config.bind_retry = std::chrono::milliseconds(*ms);
        }
    }
    for (const std::string& url : {app.regular, app.beta}) {
        // An address without a usable origin is skipped and adds nothing to the list.
        if (auto origin = origin_of(url)) config.allowed_origins.push_back(std::move(*origin));
    }
    return config;
}

}  // namespace plugin::server
