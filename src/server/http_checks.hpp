#pragma once

#include <boost/beast/http/field.hpp>
#include <boost/beast/http/status.hpp>
#include <cstdint>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The checks an upgrade request to the companion server must pass.
namespace plugin::server {

// The client id named by a request target: its path, without the query, with the first
// character removed, exactly as it arrived ("/abc" -> "abc", "/" -> "").
std::string client_id_from_target(std::string_view target);

// The longest client id served, in bytes. Ids are stored as member names of "tokens" and as
// elements of "missing", which every global-settings write sends to the host whole; the web
// app's ids are far shorter.
inline constexpr std::size_t max_client_id_size = 256;

// The status that refuses an upgrade for `client_id`; none when it may connect. 414 when it is
// longer than max_client_id_size; 400 when it is not UTF-8: stored in the global settings, such
// an id would make the host fail the plugin's connection (a text frame must be UTF-8).
std::optional<boost::beast::http::status> client_id_refusal(std::string_view client_id);

// Whether a Host header names this server: "127.0.0.1" or "localhost" (any case) with `port`
// (no port means 80). Anything else may be a rebound DNS name.
bool host_allowed(std::string_view host, std::uint16_t port);

// Whether a request's Origin header lets it in: no Origin at all (a local program), or exactly
// one that is the origin of one of `allowed` (normalized with origin_of).
template <class Fields>
bool origin_allowed(const Fields& fields, const std::vector<std::string>& allowed);

// The same for the text of one Origin header.
bool origin_value_allowed(std::string_view origin, const std::vector<std::string>& allowed);

template <class Fields>
bool origin_allowed(const Fields& fields, const std::vector<std::string>& allowed) {
    const auto [first, last] = fields.equal_range(boost::beast::http::field::origin);
    if (first == last) return true;
    if (std::next(first) != last) return false;
    return origin_value_allowed(first->value(), allowed);
}

}  // namespace plugin::server
