#pragma once

#include <boost/json/value.hpp>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace plugin::test {

// A stand-in for the Stream Deck application: a real WebSocket server on 127.0.0.1 (a free
// port) that accepts the plugin's connection, records every frame it receives and sends the
// frames a test gives it. Runs its own I/O thread; every member may be called from the test
// thread.
class FakeHost {
public:
    FakeHost();
    ~FakeHost();
    FakeHost(const FakeHost&) = delete;
    FakeHost& operator=(const FakeHost&) = delete;

    unsigned short port() const;

    // Waits until a plugin has connected and finished the WebSocket handshake.
    bool wait_connected(std::chrono::milliseconds timeout = std::chrono::seconds(10));
    // Sends one text frame to the plugin (in order with earlier sends).
    void send(std::string text);
    void send(const boost::json::value& frame);
    // Closes the connection with a WebSocket close frame.
    void close();
    // True once the plugin's side of the connection has ended.
    bool disconnected() const;

    // The next received frame not yet taken by next_frame or wait_for, in arrival order.
    std::optional<std::string> next_frame(
        std::chrono::milliseconds timeout = std::chrono::seconds(10));
    // Takes received frames in order until one parses as JSON and satisfies `match`; returns
    // it, or nothing on timeout. Frames skipped on the way stay in `frames()`.
    std::optional<boost::json::value> wait_for(
        const std::function<bool(const boost::json::value&)>& match,
        std::chrono::milliseconds timeout = std::chrono::seconds(10));
    // Shorthand: the next frame whose "event" is `event` (and "context" is `context` if given).
    std::optional<boost::json::value> wait_for_event(
        std::string_view event, std::optional<std::string_view> context = std::nullopt,
        std::chrono::milliseconds timeout = std::chrono::seconds(10));
    // Every frame received so far.
    std::vector<std::string> frames() const;

    // From now on acts as the host's store of the global settings, starting with `stored`:
    // setGlobalSettings replaces the stored document, and every getGlobalSettings (also one
    // received before this call and not answered yet) is answered with didReceiveGlobalSettings
    // holding the document stored when it was received, `answer_delay` later.
    void keep_global_settings(boost::json::object stored,
                              std::chrono::milliseconds answer_delay = {});
    // The document stored by setGlobalSettings (or given to keep_global_settings).
    boost::json::object stored_global_settings() const;
    // Number of setGlobalSettings received so far.
    std::size_t global_writes() const;
    // Stops reading the plugin's frames (its writes back up) until resume_reading.
    void pause_reading();
    void resume_reading();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// Builds host event frames as the Stream Deck application sends them.
namespace host_event {
boost::json::value will_appear(std::string_view action, std::string_view context,
                               boost::json::value settings = boost::json::object{});
boost::json::value will_disappear(std::string_view action, std::string_view context);
boost::json::value key_down(std::string_view action, std::string_view context);
boost::json::value key_up(std::string_view action, std::string_view context);
boost::json::value did_receive_settings(std::string_view action, std::string_view context,
                                        boost::json::value settings);
boost::json::value did_receive_global_settings(boost::json::value settings);
boost::json::value send_to_plugin(std::string_view action, std::string_view context,
                                  boost::json::value payload);
}  // namespace host_event

}  // namespace plugin::test
