#pragma once

#include <boost/json/value.hpp>
#include <chrono>
#include <memory>
#include <optional>
#include <string>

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
// records every text frame it receives. Runs its own I/O thread; every member may be called from
// the test thread.
class FakeWebApp {
public:
    FakeWebApp(unsigned short port, WebAppOptions options = {});
    ~FakeWebApp();
    FakeWebApp(const FakeWebApp&) = delete;
    FakeWebApp& operator=(const FakeWebApp&) = delete;

    // Opens the connection, retrying while nothing listens on the port yet; true once the
    // WebSocket handshake has succeeded. A refused upgrade returns false at once and leaves its
    // HTTP status in refused_status().
    bool connect(std::chrono::milliseconds timeout = std::chrono::seconds(10));
    // The HTTP status of a refused upgrade; 0 when none was received.
    int refused_status() const;

    // Sends one text (or binary) frame, in order with earlier sends.
    void send(std::string text);
    void send_message(const boost::json::value& message);
    void send_binary(std::string bytes);
    // Waits until every frame given to send() has been written to the socket.
    bool wait_sent(std::chrono::milliseconds timeout = std::chrono::seconds(10));
    // Closes the connection with a WebSocket close frame and waits for its end.
    void close();
    // Stops taking frames from the socket (after at most one more), as a client that hangs
    // does; the server's frames then pile up in the socket buffers. Resumed by resume_reading.
    void stop_reading();
    void resume_reading();

    // The next received text frame not yet taken, in arrival order; nothing on timeout.
    std::optional<std::string> next_frame(
        std::chrono::milliseconds timeout = std::chrono::seconds(10));
    // How many text frames have been received in all (taken or not).
    std::size_t received_count() const;
    // Waits until `count` frames have been received in all (taken or not).
    bool wait_received(std::size_t count,
                       std::chrono::milliseconds timeout = std::chrono::seconds(10));
    // Waits until the server has ended the connection.
    bool wait_closed(std::chrono::milliseconds timeout = std::chrono::seconds(10));
    // True while the connection is open.
    bool is_open() const;

private:
    struct Impl;
    std::shared_ptr<Impl> impl_;
    int refused_ = 0;
};

// A TCP port on 127.0.0.1 that was free a moment ago.
unsigned short free_port();

// Sends one plain HTTP/1.1 request to 127.0.0.1:`port` and returns the response status; 0 when
// there was no response.
int http_status(unsigned short port, std::string_view method, std::string_view target);

}  // namespace plugin::test
