#pragma once

#include <boost/asio/awaitable.hpp>
#include <memory>
#include <string>
#include <utility>

#include "actions/press_outcomes.hpp"
#include "host/key_action.hpp"
#include "host/web_app_link.hpp"

namespace plugin::actions {

// A kind whose keys send requests to the web app and show nothing of their own (refresh, search,
// randomize): its requests go to web_app().
class WebAppKey : public host::KeyAction {
public:
    // The requests go to `web_app`.
    WebAppKey(const host::KindFacts& facts, host::WebAppLink web_app)
        : KeyAction(facts), web_app_(std::move(web_app)) {}

protected:
    const host::WebAppLink& web_app() const { return web_app_; }

    // For a kind that sends on the press and answers on the release: sends `request` for the
    // press `event` when a web-app connection is open (send_request), and keeps for its release
    // whether it went.
    void send_on_press(const host::HostEvent& event, const host::HostLink& host,
                       std::string request);
    // On the release `event`: OK when its press's request went, the alert when it did not (a
    // release whose press the plugin did not see: whether a connection is open now).
    boost::asio::awaitable<void> answer_release(const host::HostEvent& event,
                                                const host::HostLink& host);

private:
    const host::WebAppLink web_app_;
    const std::shared_ptr<PressOutcomes> outcomes_ = std::make_shared<PressOutcomes>();
};

}  // namespace plugin::actions
