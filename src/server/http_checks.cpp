/*
 * Judges the request target, Host and Origin of an upgrade request without keeping any state. A
 * client id is cut from the target first, then passed to client_id_refusal, which uses is_utf8.
 * The Host and Origin checks are independent of the id and rely on parse_port and origin_of.
 */
#include "server/http_checks.hpp"

#include <algorithm>
#include <boost/beast/core/string.hpp>
#include <boost/url/parse.hpp>

#include "server/server_config.hpp"

namespace plugin::server {

std::string client_id_from_target(std::string_view target) {
    std::string_view path = target;
    if (!target.starts_with('/')) {
        // An absolute-form target ("http://127.0.0.1:9120/abc") names the path after the host.
        auto parsed = boost::urls::parse_absolute_uri(target);
        // A target that does not parse, such as "*", yields an empty path and so an empty id. The
        // path stays percent-encoded.
        path = parsed ? std::string_view(parsed->encoded_path()) : std::string_view{};
    }
    path = path.substr(0, path.find('?'));
    // An absolute target may have no path at all, and remove_prefix(1) on an empty view is
    // undefined.
    if (!path.empty()) path.remove_prefix(1);
    return std::string(path);
}

std::optional<boost::beast::http::status> client_id_refusal(std::string_view client_id) {
    using boost::beast::http::status;
    // Testing the size first bounds the scan in is_utf8. An empty id passes both tests.
    if (client_id.size() > max_client_id_size) return status::uri_too_long;
    if (!is_utf8(client_id)) return status::bad_request;
    return std::nullopt;
}

bool is_utf8(std::string_view text) {
    // The well-formed byte sequences of RFC 3629: the second byte's range excludes overlong
    // forms, surrogates and code points past U+10FFFF.
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    std::size_t i = 0;
    while (i < text.size()) {
        const unsigned char lead = byte(i);
        if (lead < 0x80) {
            ++i;
            continue;
        }
        std::size_t length = 0;
        unsigned char low = 0x80;
        unsigned char high = 0xbf;
        if (lead >= 0xc2 && lead <= 0xdf) {
            length = 2;
        } else if (lead >= 0xe0 && lead <= 0xef) {
            length = 3;
            // E0 9F BF would decode to U+07FF, which fits in two bytes, so the second byte must
            // start at A0.
            if (lead == 0xe0) low = 0xa0;
            if (lead == 0xed) high = 0x9f;
        } else if (lead >= 0xf0 && lead <= 0xf4) {
            length = 4;
            if (lead == 0xf0) low = 0x90;
            if (lead == 0xf4) high = 0x8f;
        } else {
            return false;
        }
        // Guards the reads below: E2 82 at the end leaves 2 bytes where 3 are needed. Since i <
        // size, the subtraction cannot wrap.
        if (text.size() - i < length) return false;
        if (byte(i + 1) < low || byte(i + 1) > high) return false;
        for (std::size_t k = 2; k < length; ++k) {
            if ((byte(i + k) & 0xc0) != 0x80) return false;
        }
        i += length;
    }
    return true;
}

bool host_allowed(std::string_view host, std::uint16_t port) {
    std::string_view name = host;
    std::optional<std::uint16_t> given = 80;
    if (const auto colon = host.rfind(':'); colon != std::string_view::npos) {
        name = host.substr(0, colon);
        given = parse_port(host.substr(colon + 1));
    }
    const bool local = name == "127.0.0.1" || boost::beast::iequals(name, "localhost");
    // A port that failed to parse leaves `given` empty, which equals no port, so the host is
    // refused.
    return local && given == port;
}

bool origin_value_allowed(std::string_view origin, const std::vector<std::string>& allowed) {
    const auto normalized = origin_of(origin);
    return normalized && std::find(allowed.begin(), allowed.end(), *normalized) != allowed.end();
}

}  // namespace plugin::server
