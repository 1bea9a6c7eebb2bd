#pragma once

#include <boost/asio/awaitable.hpp>
#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "support/websocket_peer.hpp"

namespace plugin::test {

// How a fake web-app client presents itself to the companion server.
struct WebAppOptions {
    // Request target; the server takes the client id from it ("/abc" -> "abc").
    std::string path = "/";
    // The Origin header; none sends no Origin (a local program, not a browser page).
    std::optional<std::string> origin;
    // The Host header; none sends "127.0.0.1:<port>".
    std::optional<std::string> host;
};

// A stand-in for the web app: a real WebSocket client of the companion server on 127.0.0.1 that
// records every text frame it receives (see WebSocketPeer). Every member may be called from the
// test thread.
class FakeWebApp : public WebSocketPeer {
public:
    FakeWebApp(unsigned short port, WebAppOptions options = {});
    ~FakeWebApp() override;

    // Opens the connection, retrying while nothing listens on the port yet; true once the
    // WebSocket handshake has succeeded. A refused upgrade returns false at once and leaves its
    // HTTP status in refused_status().
    bool connect(std::chrono::milliseconds timeout = std::chrono::seconds(10));
    // The HTTP status of a refused upgrade; 0 when none was received.
    int refused_status() const;

private:
    // Connects once; the HTTP status of a refusal, 101 on success, 0 when nothing answered.
    boost::asio::awaitable<int> connect_once();

    const unsigned short port_;
    const WebAppOptions options_;
    int refused_ = 0;
};

// A TCP port on 127.0.0.1 that was free a moment ago.
unsigned short free_port();

// Sends one plain HTTP/1.1 request to 127.0.0.1:`port` and returns the response status; 0 when
// there was no response.
int http_status(unsigned short port, std::string_view method, std::string_view target);

}  // namespace plugin::test
