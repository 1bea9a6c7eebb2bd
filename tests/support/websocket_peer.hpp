#pragma once

#include <boost/asio/awaitable.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/strand.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/websocket/stream.hpp>
#include <boost/json/value.hpp>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace plugin::test {

// One end of a real WebSocket connection on 127.0.0.1, for tests: it records every text frame
// it receives, lets the test take them in order or wait for one, and sends the frames the test
// gives it in order. Runs its own I/O thread; the public members may be called from the test
// thread. The fake host (the server end) and the fake web app (the client end) open the
// connection each their own way and hand it over with opened().
class WebSocketPeer {
public:
    WebSocketPeer(const WebSocketPeer&) = delete;
    WebSocketPeer& operator=(const WebSocketPeer&) = delete;

    // Sends one text (or binary) frame, in order with earlier sends; frames given before the
    // connection opens are sent once it has.
    void send(std::string text);
    void send(const char* text) { send(std::string(text)); }
    void send(const boost::json::value& message);
    void send_binary(std::string bytes);
    // Waits until every frame given to send() has been written to the socket.
    bool wait_sent(std::chrono::milliseconds timeout = std::chrono::seconds(10));
    // Closes the connection with a WebSocket close frame and waits for its end.
    void close();
    // Stops taking frames from the socket (after at most one more), as a peer that hangs does;
    // the other end's frames then pile up in the socket buffers. Undone by resume_reading.
    void pause_reading();
    void resume_reading();
    // Bytes the other end has sent that wait in this end's socket buffer, not yet taken.
    std::size_t unread_bytes();

    // The next received text frame not yet taken, in arrival order; nothing on timeout.
    std::optional<std::string> next_frame(
        std::chrono::milliseconds timeout = std::chrono::seconds(10));
    // Takes received frames in order until one parses as JSON and satisfies `match`; returns
    // it, or nothing on timeout. Frames skipped on the way stay in `frames()`.
    std::optional<boost::json::value> wait_for(
        const std::function<bool(const boost::json::value&)>& match,
        std::chrono::milliseconds timeout = std::chrono::seconds(10));
    // Every text frame received so far, taken or not.
    std::vector<std::string> frames() const;
    std::size_t received_count() const;
    // Waits until `count` frames have been received in all (taken or not).
    bool wait_received(std::size_t count,
                       std::chrono::milliseconds timeout = std::chrono::seconds(10));
    // Waits until the connection has ended (or never opened and `timeout` passed).
    bool wait_closed(std::chrono::milliseconds timeout = std::chrono::seconds(10));
    // True while the connection is open.
    bool is_open() const;

protected:
    using Socket = boost::beast::websocket::stream<boost::beast::tcp_stream>;
    using Strand = boost::asio::strand<boost::asio::io_context::executor_type>;

    WebSocketPeer();
    virtual ~WebSocketPeer();
    // Ends the I/O thread. A derived class calls it first in its destructor, so that nothing
    // runs on its members while they go.
    void stop();

    // Every socket of the connection and every hook runs here.
    Strand& strand() { return strand_; }
    // Waits until opened() has been called.
    bool wait_open(std::chrono::milliseconds timeout);
    // On the strand: takes over `socket`, whose handshake has succeeded, and starts reading.
    void opened(Socket socket);
    // On the strand: queues one frame to send.
    void queue(std::string data, bool binary);
    // On the strand, for each text frame received, before the test can take it.
    virtual void on_frame(const std::string& /*text*/) {}

private:
    // On the strand: the reader and the writer tasks. A task that fails fails the running test
    // and ends the connection as the peer sees it (end_after_failure), so that waits return.
    void start_reading();
    void start_writing();
    void end_after_failure();
    boost::asio::awaitable<void> read_all();
    boost::asio::awaitable<void> write_all();

    boost::asio::io_context io_;
    Strand strand_{io_.get_executor()};
    std::thread thread_;

    struct Outgoing {
        std::string data;
        bool binary;
    };
    std::optional<Socket> socket_;   // strand
    std::deque<Outgoing> outgoing_;  // strand
    bool writing_ = false;           // strand
    bool reading_ = false;           // strand
    bool paused_ = false;            // strand

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::string> received_;  // mutex_
    std::size_t taken_ = 0;              // mutex_
    bool open_ = false;                  // mutex_
    bool ever_opened_ = false;           // mutex_
    bool ended_ = false;                 // mutex_
};

}  // namespace plugin::test
