/*
 * Accepts one WebSocket connection on loopback, keeps a store of global settings for it and builds
 * host event frames. Connection and store work on the strand, and opened() hands the finished
 * socket to the base class. Received frames reach on_frame(), which answers from the store or
 * replaces its document; requests that come before keep_global_settings() are counted and answered
 * by that call. The test thread reads copies under a mutex, not the store itself. The builders at
 * the end only make JSON values and need no connection.
 */
#include "support/fake_host.hpp"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/use_future.hpp>
#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>
#include <memory>

#include "support/fail_on_exception.hpp"

namespace plugin::test {
namespace asio = boost::asio;
namespace beast = boost::beast;
namespace json = boost::json;
using asio::ip::tcp;

// Port 0 lets the system choose a free port, which port() reads back. The acceptor already listens
// when it is constructed, so a client may connect before accept() has run.
FakeHost::FakeHost() : acceptor_(strand(), tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0)) {
    asio::co_spawn(strand(), accept(), fail_on_exception("the fake host's accept"));
}

// The stop belongs here and not only in the base destructor, which runs after acceptor_ and the
// store are destroyed, while on_frame() and the timers use them.
FakeHost::~FakeHost() {
    stop();
}

unsigned short FakeHost::port() const {
    return acceptor_.local_endpoint().port();
}

asio::awaitable<void> FakeHost::accept() {
    // as_tuple turns a failed or cancelled accept into an error code, so it ends this task quietly
    // and not through fail_on_exception. There is no loop: a second client is not accepted.
    auto [aec, tcp_socket] = co_await acceptor_.async_accept(asio::as_tuple(asio::use_awaitable));
    if (aec) co_return;
    Socket socket(std::move(tcp_socket));
    auto [hec] = co_await socket.async_accept(asio::as_tuple(asio::use_awaitable));
    if (hec) co_return;
    opened(std::move(socket));
}

bool FakeHost::wait_connected(std::chrono::milliseconds timeout) {
    return wait_open(timeout);
}

std::optional<json::value> FakeHost::wait_for_event(std::string_view event,
                                                    std::optional<std::string_view> context,
                                                    std::chrono::milliseconds timeout) {
    return wait_for(
        [&](const json::value& v) {
            // A frame that is no object, or has no text as its "event", is no match rather than an
            // error. If a context is asked for, a frame without one does not match either.
            const json::object* o = v.if_object();
            if (!o) return false;
            const json::value* e = o->if_contains("event");
            if (!e || !e->is_string() || e->get_string() != event) return false;
            if (!context) return true;
            const json::value* c = o->if_contains("context");
            return c && c->is_string() && c->get_string() == *context;
        },
        timeout);
}

void FakeHost::publish_store() {
    // Document and count change under one lock, so a test that has seen a new count then reads a
    // document at least as new.
    std::lock_guard lock(stored_mutex_);
    stored_copy_ = stored_;
    writes_copy_ = writes_;
}

// Sends `frame` after `delay`, in order with earlier sends of the same delay.
void FakeHost::send_later(std::string frame, std::chrono::milliseconds delay) {
    if (delay.count() <= 0) {
        queue(std::move(frame), false);
        return;
    }
    // The handler holds the timer too. Otherwise the timer would be destroyed when this function
    // returns, which cancels the wait.
    auto timer = std::make_shared<asio::steady_timer>(strand(), delay);
    timer->async_wait([this, timer, frame = std::move(frame)](boost::system::error_code) mutable {
        queue(std::move(frame), false);
    });
}

std::string FakeHost::global_answer() const {
    return json::serialize(json::object{{"event", "didReceiveGlobalSettings"},
                                        {"payload", json::object{{"settings", stored_}}}});
}

// The store's part of a received frame.
void FakeHost::on_frame(const std::string& text) {
    // Spares parsing of frames that can be neither request. The text may also occur elsewhere in a
    // frame, so the parsed "event" decides below.
    if (text.find("GlobalSettings") == std::string::npos) return;
    boost::system::error_code ec;
    json::value v = json::parse(text, ec);
    const json::object* o = ec ? nullptr : v.if_object();
    const json::value* event = o ? o->if_contains("event") : nullptr;
    if (!event || !event->is_string()) return;
    if (event->get_string() == "getGlobalSettings") {
        if (!keeping_) {
            ++unanswered_;
            return;
        }
        // The answer is built now and only its sending waits. With a delay of 20 ms, a
        // setGlobalSettings that comes 5 ms after the request does not change this answer.
        send_later(global_answer(), answer_delay_);
    } else if (event->get_string() == "setGlobalSettings" && keeping_) {
        // A payload that is missing or no object leaves the stored document as it was, but still
        // counts as a write.
        const json::value* payload = o->if_contains("payload");
        if (payload && payload->is_object()) stored_ = payload->get_object();
        ++writes_;
        publish_store();
    }
}

void FakeHost::keep_global_settings(json::object stored, std::chrono::milliseconds answer_delay) {
    // The store is set on the strand, where frames are handled, and get() waits until that is
    // done. A call from the strand itself would therefore wait for ever.
    asio::post(strand(),
               asio::use_future([this, stored = std::move(stored), answer_delay]() mutable {
                   keeping_ = true;
                   stored_ = std::move(stored);
                   answer_delay_ = answer_delay;
                   // Makes `stored` visible to stored_global_settings() before any write has come;
                   // the count of writes is left unchanged.
                   publish_store();
                   // One answer for each request counted so far: after two early requests two
                   // answers go out, both with the new document, and the count is back at 0.
                   for (; unanswered_ > 0; --unanswered_) {
                       send_later(global_answer(), answer_delay);
                   }
               }))
        .get();
}

json::object FakeHost::stored_global_settings() const {
    std::lock_guard lock(stored_mutex_);
    return stored_copy_;
}

std::size_t FakeHost::global_writes() const {
    std::lock_guard lock(stored_mutex_);
    return writes_copy_;
}

namespace host_event {

json::value key_event(std::string_view event, std::string_view action, std::string_view context,
                      json::value settings) {
    // The texts are copied into the JSON value, so the views passed in need not outlive the call.
    return json::object{{"event", event},
                        {"action", action},
                        {"context", context},
                        {"device", "DEVICE1"},
                        {"payload", json::object{{"settings", std::move(settings)},
                                                 {"coordinates", {{"column", 0}, {"row", 0}}},
                                                 {"isInMultiAction", false}}}};
}

json::value will_appear(std::string_view action, std::string_view context, json::value settings) {
    return key_event("willAppear", action, context, std::move(settings));
}

json::value will_disappear(std::string_view action, std::string_view context) {
    return key_event("willDisappear", action, context);
}

json::value key_down(std::string_view action, std::string_view context, json::value settings) {
    return key_event("keyDown", action, context, std::move(settings));
}

json::value key_up(std::string_view action, std::string_view context, json::value settings) {
    return key_event("keyUp", action, context, std::move(settings));
}

json::value did_receive_settings(std::string_view action, std::string_view context,
                                 json::value settings) {
    return key_event("didReceiveSettings", action, context, std::move(settings));
}

json::value dial_event(std::string_view event, std::string_view action, std::string_view context,
                       json::value settings, json::object members) {
    json::object payload{{"settings", std::move(settings)},
                         {"coordinates", {{"column", 1}, {"row", 0}}},
                         {"controller", "Encoder"}};
    // Applied after the defaults, so a member of the same name replaces one: "ticks" is added,
    // while "controller" would take the place of "Encoder".
    for (auto& member : members) payload[member.key()] = std::move(member.value());
    return json::object{{"event", event},
                        {"action", action},
                        {"context", context},
                        {"device", "DEVICE1"},
                        {"payload", std::move(payload)}};
}

json::value did_receive_global_settings(json::value settings) {
    return json::object{{"event", "didReceiveGlobalSettings"},
                        {"payload", json::object{{"settings", std::move(settings)}}}};
}

// The payload goes in as it is, not under "settings" as in the key and dial events.
json::value send_to_plugin(std::string_view action, std::string_view context, json::value payload) {
    return json::object{
        {"event", "sendToPlugin"}, {"action", action}, {"context", context}, {"payload", payload}};
}

json::value property_inspector(std::string_view event, std::string_view action,
                               std::string_view context) {
    return json::object{
        {"event", event}, {"action", action}, {"context", context}, {"device", "DEVICE1"}};
}

}  // namespace host_event

}  // namespace plugin::test
