#pragma once

#include <boost/json/object.hpp>
#include <boost/json/value.hpp>
#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace plugin::bench {

// The Stream Deck application as a long run needs it: a WebSocket server on 127.0.0.1 (a free
// port) that keeps what the plugin stores and answers its reads as the host does, and counts the
// rest instead of recording it. setGlobalSettings replaces the stored document and
// getGlobalSettings is answered with didReceiveGlobalSettings carrying it; setSettings stores a
// key's settings and getSettings is answered with didReceiveSettings (the key's action is the
// one its last willAppear named). Runs its own I/O thread; every member may be called from any
// thread.
class EchoHost {
public:
    // `stored` is the document the host holds before the plugin starts.
    explicit EchoHost(boost::json::object stored = {});
    ~EchoHost();
    EchoHost(const EchoHost&) = delete;
    EchoHost& operator=(const EchoHost&) = delete;

    unsigned short port() const;
    bool wait_connected(std::chrono::milliseconds timeout = std::chrono::seconds(10));

    // Sends one event frame to the plugin, in order with the host's own answers. A willAppear
    // also records the key's action and settings.
    void send(const boost::json::value& frame);

    // The stored global settings document.
    boost::json::object stored() const;
    // The stored settings of `context`; null when none.
    boost::json::value settings_of(const std::string& context) const;

    struct Counts {
        std::size_t frames = 0;           // every frame received
        std::size_t images = 0;           // setImage
        std::size_t global_writes = 0;    // setGlobalSettings
        std::size_t global_answers = 0;   // didReceiveGlobalSettings sent for getGlobalSettings
        std::size_t settings_writes = 0;  // setSettings
        std::size_t feedback = 0;         // setFeedback
        std::size_t not_json = 0;         // frames that do not parse as a JSON object
    };
    Counts counts() const;
    // When each setFeedback of `context` arrived, in order.
    std::vector<std::chrono::steady_clock::time_point> feedback_times(
        const std::string& context) const;
    // What the strip of `context` shows: the items of its setFeedback merged in order.
    boost::json::object strip(const std::string& context) const;
    // Waits until at least `images` setImage frames have been received in all.
    bool wait_images(std::size_t images, std::chrono::milliseconds timeout);
    // Waits until no frame has arrived for `quiet`; false when `timeout` passes first.
    bool wait_quiet(std::chrono::milliseconds quiet, std::chrono::milliseconds timeout);
    // Stops taking frames from the socket (after at most one more), as a host that hangs does;
    // the plugin's frames then pile up in the socket buffers. Undone by resume_reading.
    void pause_reading();
    void resume_reading();
    // True once the plugin's side of the connection has ended.
    bool ended() const;
    // Closes the connection with a WebSocket close frame.
    void close();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace plugin::bench
