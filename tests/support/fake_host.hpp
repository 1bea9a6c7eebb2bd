#pragma once

#include <boost/asio/awaitable.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/json/object.hpp>
#include <boost/json/value.hpp>
#include <chrono>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "support/websocket_peer.hpp"

namespace plugin::test {

// A stand-in for the Stream Deck application: a real WebSocket server on 127.0.0.1 (a free
// port) that accepts the plugin's connection, records every frame it receives and sends the
// frames a test gives it (see WebSocketPeer). Every member may be called from the test thread.
class FakeHost : public WebSocketPeer {
public:
    FakeHost();
    ~FakeHost() override;

    unsigned short port() const;

    // Waits until a plugin has connected and finished the WebSocket handshake.
    bool wait_connected(std::chrono::milliseconds timeout = std::chrono::seconds(10));
    // The next frame whose "event" is `event` (and "context" is `context` if given), taking the
    // frames before it as wait_for does.
    std::optional<boost::json::value> wait_for_event(
        std::string_view event, std::optional<std::string_view> context = std::nullopt,
        std::chrono::milliseconds timeout = std::chrono::seconds(10));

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

private:
    boost::asio::awaitable<void> accept();
    void on_frame(const std::string& text) override;
    void publish_store();
    void send_later(std::string frame, std::chrono::milliseconds delay);
    std::string global_answer() const;

    boost::asio::ip::tcp::acceptor acceptor_;

    // The host's store of the global settings (strand).
    bool keeping_ = false;
    boost::json::object stored_;
    std::chrono::milliseconds answer_delay_{};
    std::size_t writes_ = 0;
    std::size_t unanswered_ = 0;  // getGlobalSettings received before keep_global_settings
    mutable std::mutex stored_mutex_;
    boost::json::object stored_copy_;  // stored_mutex_
    std::size_t writes_copy_ = 0;      // stored_mutex_
};

// Builds host event frames as the Stream Deck application sends them.
namespace host_event {
// An event of one key (willAppear, willDisappear, keyDown, keyUp, didReceiveSettings) of
// `action` on device DEVICE1: its payload holds the key's `settings`, its coordinates and that
// it is in no multi-action. The builders below make these with the event named.
boost::json::value key_event(std::string_view event, std::string_view action,
                             std::string_view context,
                             boost::json::value settings = boost::json::object{});
boost::json::value will_appear(std::string_view action, std::string_view context,
                               boost::json::value settings = boost::json::object{});
boost::json::value will_disappear(std::string_view action, std::string_view context);
boost::json::value key_down(std::string_view action, std::string_view context,
                            boost::json::value settings = boost::json::object{});
boost::json::value key_up(std::string_view action, std::string_view context,
                          boost::json::value settings = boost::json::object{});
boost::json::value did_receive_settings(std::string_view action, std::string_view context,
                                        boost::json::value settings);
// An event of a dial (willAppear, willDisappear, dialDown, dialUp, dialRotate, touchTap) of
// `action` on device DEVICE1: its payload holds the key's `settings`, its coordinates (a dial's
// row is 0), the controller "Encoder" and `members` (ticks and pressed, tapPos and hold).
boost::json::value dial_event(std::string_view event, std::string_view action,
                              std::string_view context,
                              boost::json::value settings = boost::json::object{},
                              boost::json::object members = {});
boost::json::value did_receive_global_settings(boost::json::value settings);
boost::json::value send_to_plugin(std::string_view action, std::string_view context,
                                  boost::json::value payload);
// propertyInspectorDidAppear or propertyInspectorDidDisappear (`event`) of a key's page.
boost::json::value property_inspector(std::string_view event, std::string_view action,
                                      std::string_view context);
}  // namespace host_event

}  // namespace plugin::test
