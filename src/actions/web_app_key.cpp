/*
 * Ties a release to its press: send_on_press records under the keyDown's sequence whether the
 * request was sent, and answer_release waits for that record.
 */
#include "actions/web_app_key.hpp"

#include "actions/send_request.hpp"

namespace plugin::actions {

void WebAppKey::send_on_press(const host::HostEvent& event, const host::HostLink& host,
                              std::string request) {
    PressOutcomes::Decision decision(outcomes_->slot(event.context, event.sequence));
    // Should this throw, `started` stays false and the decision still opens, so the release does
    // not wait forever.
    decision.started = send_request(host, web_app_, std::move(request));
}

boost::asio::awaitable<void> WebAppKey::answer_release(const host::HostEvent& event,
                                                       const host::HostLink& host) {
    // Used only for a release without a keyDown sequence (0).
    bool sent = host.web_app_open();
    if (event.down_sequence != 0) {
        auto outcome = outcomes_->slot(event.context, event.down_sequence);
        co_await outcome->decided.wait();
        sent = outcome->started.load();
        outcomes_->forget(event.context, event.down_sequence);
    }
    if (sent) {
        host.show_ok(event.context);
    } else {
        host.show_alert(event.context);
    }
}

}  // namespace plugin::actions
