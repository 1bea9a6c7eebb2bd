/*
 * Judges the request line and headers of an upgrade. client_id_from_target cuts the id out of the
 * target for client_id_refusal to check, while host_allowed and origin_value_allowed each judge
 * one header value. They share no state and depend only on their arguments.
 */
#include "server/http_checks.hpp"

#include <algorithm>
#include <boost/beast/core/string.hpp>
#include <boost/url/parse.hpp>

#include "parse/utf8.hpp"
#include "server/server_config.hpp"

namespace plugin::server {

std::string client_id_from_target(std::string_view target) {
    std::string_view path = target;
    if (!target.starts_with('/')) {
        // An absolute-form target ("http://127.0.0.1:9120/abc") names the path after the host.
        auto parsed = boost::urls::parse_absolute_uri(target);
        path = parsed ? std::string_view(parsed->encoded_path()) : std::string_view{};
    }
    // "/abc?x=1" becomes "/abc"; without a '?', find gives npos and substr keeps the whole path.
    path = path.substr(0, path.find('?'));
    if (!path.empty()) path.remove_prefix(1);
    return std::string(path);
}

std::optional<boost::beast::http::status> client_id_refusal(std::string_view client_id) {
    using boost::beast::http::status;
    if (client_id.size() > max_client_id_size) return status::uri_too_long;
    if (!parse::is_utf8(client_id)) return status::bad_request;
    return std::nullopt;
}

bool host_allowed(std::string_view host, std::uint16_t port) {
    std::string_view name = host;
    std::optional<std::uint16_t> given = 80;
    if (const auto colon = host.rfind(':'); colon != std::string_view::npos) {
        name = host.substr(0, colon);
        // A port text that does not parse leaves `given` empty, which equals no port, so the host
        // is refused.
        given = parse_port(host.substr(colon + 1));
    }
    const bool local = name == "127.0.0.1" || boost::beast::iequals(name, "localhost");
    return local && given == port;
}

bool origin_value_allowed(std::string_view origin, const std::vector<std::string>& allowed) {
    // The Origin text "null" is no absolute address, so it has no origin and is refused.
    const auto normalized = origin_of(origin);
    return normalized && std::find(allowed.begin(), allowed.end(), *normalized) != allowed.end();
}

}  // namespace plugin::server
