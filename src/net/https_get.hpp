#pragma once

#include <boost/asio/awaitable.hpp>
#include <chrono>
#include <cstddef>
#include <optional>
#include <string>

namespace plugin::net {

// Bounds of one icon download (DESIGN: a hung icon host must not hold a key's redraw).
struct DownloadLimits {
    // For the whole download: name resolution, connection, TLS, request and response.
    std::chrono::steady_clock::duration deadline = std::chrono::seconds(10);
    // Largest body read; a larger one gives nothing.
    std::size_t max_body = std::size_t{16} << 20;
};

// The parts of an https URL that a GET needs, or nothing for a URL that is not an absolute
// https URL with a host (a name, an IPv4 or an IPv6 address), no user information and a valid
// port.
struct HttpsTarget {
    std::string host;         // name or address, no brackets: resolved and verified
    std::string port;         // "443" unless the URL gives one
    std::string host_header;  // the Host field: host (bracketed for IPv6) and any given port
    std::string target;       // path and query, "/" at least
    bool host_is_name = false;
};
std::optional<HttpsTarget> parse_https_url(std::string_view url);

// One HTTPS GET of `url` with no headers beyond Host. The body of a 2xx answer, or nothing: for
// any other status (a redirect is not followed), a URL `parse_https_url` refuses, a failure to
// resolve, connect, verify the certificate chain or the host name, or read, a body over the
// limit, or the deadline passing. Never throws for those. Verification uses one process-wide
// TLS context made on the first call, trusting the system store and, as OpenSSL reads them at
// that moment, SSL_CERT_FILE and SSL_CERT_DIR. Runs on the caller's executor; any thread.
boost::asio::awaitable<std::optional<std::string>> https_get(std::string url,
                                                             DownloadLimits limits = {});

}  // namespace plugin::net
