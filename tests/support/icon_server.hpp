#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "vorn-deck/local_ca.hpp"

namespace plugin::test {

namespace detail {
struct IconServerState;
}

// The run-time certificate authority of the tests: its certificate, written to a file, is what
// the plugin's SSL_CERT_FILE names to trust the icon servers it issues for.
class TestCa : public vorn_deck::LocalCa {
public:
    explicit TestCa(const std::string& common_name = "Vorn test CA") : LocalCa(common_name) {}
};

// How the server answers one request target.
struct IconRoute {
    unsigned status = 200;
    std::string body;
    // Sent as the Location field when not empty (for redirects).
    std::string location;
    // Waited before anything of the response is sent.
    std::chrono::milliseconds delay{0};
    // When not zero, the body is this many bytes of 'x' instead of `body`.
    std::size_t huge_body = 0;
    // Chunked transfer (chunks of 64 KiB) instead of Content-Length.
    bool chunked = false;
    // When not zero, the head and the first half of the body are sent, then this is waited,
    // then the rest.
    std::chrono::milliseconds stall{0};
    // When set, only the head and this many bytes of the body are sent, then the connection is
    // dropped without a TLS close.
    std::optional<std::size_t> cut_body;

    // One-line forms: `IconRoute::ok("bytes").delayed(1s)`, `IconRoute::answer(404)`.
    static IconRoute ok(std::string body) { return answer(200, std::move(body)); }
    static IconRoute answer(unsigned status, std::string body = {}) {
        IconRoute r;
        r.status = status;
        r.body = std::move(body);
        return r;
    }
    static IconRoute redirect(unsigned status, std::string location) {
        IconRoute r = answer(status);
        r.location = std::move(location);
        return r;
    }
    static IconRoute huge(std::size_t size) {
        IconRoute r;
        r.huge_body = size;
        return r;
    }
    IconRoute delayed(std::chrono::milliseconds d) const { return with(&IconRoute::delay, d); }
    IconRoute stalled(std::chrono::milliseconds d) const { return with(&IconRoute::stall, d); }
    IconRoute in_chunks() const { return with(&IconRoute::chunked, true); }
    IconRoute cut_after(std::size_t bytes) const {
        return with(&IconRoute::cut_body, std::optional<std::size_t>(bytes));
    }

private:
    template <typename T>
    IconRoute with(T IconRoute::*member, T value) const {
        IconRoute r = *this;
        r.*member = std::move(value);
        return r;
    }
};

struct IconServerOptions {
    // The names the server's certificate is issued for.
    std::vector<std::string> dns_names{"localhost"};
    std::vector<std::string> ip_addresses{"127.0.0.1"};
    // Directory whose files answer the request paths that have no route ("/a/b.png" is
    // "<files>/a/b.png"); empty for none. Everything else is 404.
    std::filesystem::path files;
    // 0 for a free port chosen by the system.
    unsigned short port = 0;
};

// A local HTTPS server for icon downloads: listens on 127.0.0.1, presents a certificate that
// `ca` issues at construction, answers each connection's one request by its route (exact
// target first, then the path without query, then `files`, else 404) and closes it. Counts
// accepted connections and read requests. Runs on its own thread; every member may be called
// from any thread. The destructor stops it.
class IconServer {
public:
    explicit IconServer(const TestCa& ca, IconServerOptions options = {});
    ~IconServer();
    IconServer(const IconServer&) = delete;
    IconServer& operator=(const IconServer&) = delete;

    // Sets (or replaces) the answer for `target` ("/icon.png" or "/icon.png?v=2").
    void set_route(const std::string& target, IconRoute route);

    unsigned short port() const;
    // "https://localhost:<port>", the icon host base that reaches this server.
    std::string base_url() const;
    // `base_url()` followed by `target`.
    std::string url(const std::string& target) const;

    std::size_t connections() const;
    std::size_t requests() const;
    std::size_t requests(const std::string& target) const;

    // Closes the listener and every connection and ends the thread; idempotent.
    void stop();

private:
    std::unique_ptr<detail::IconServerState> state_;
};

}  // namespace plugin::test
